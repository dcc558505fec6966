#include "Platform/UI/PageViewController.h"

#include "Platform/UI/Accessibility/Accessibility.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/View.h"

#include <QApplication>
#include <QMouseEvent>

namespace pt {

namespace {

// Turns a horizontal drag of more than a third of the width into a page turn; a shorter drag
// is a turn begun and cancelled.
class SwipeView : public View
{
public:
    std::function<void(bool forward)> onSwipe;
    std::function<void()> onCancelledSwipe;

protected:
    void mousePressEvent(QMouseEvent *event) override { m_start = event->position(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const qreal dx = event->position().x() - m_start.x();
        if (std::abs(dx) > width() / 3.0) {
            if (onSwipe)
                onSwipe(dx < 0);
        } else if (std::abs(dx) >= QApplication::startDragDistance() && onCancelledSwipe) {
            onCancelledSwipe();
        }
    }

private:
    QPointF m_start;
};

} // namespace

PageViewController::PageViewController(QObject *parent) : ViewController(parent) {}

void PageViewController::loadView()
{
    auto *view = new SwipeView;
    view->onSwipe = [this](bool forward) { forward ? turnForward() : turnBackward(); };
    view->onCancelledSwipe = [this] {
        // The page never left: the turn ends, finished and not completed.
        if (m_dataSource && m_current)
            m_dataSource->didFinishTurning(this, true, m_current, false);
    };
    setView(view);
}

void PageViewController::viewWillLayoutSubviews()
{
    if (m_current && m_current->isViewLoaded())
        m_current->view()->setGeometry(view()->rect());
}

QList<ViewController *> PageViewController::childViewControllersForAppearance() const
{
    return m_current ? QList<ViewController *>{m_current.data()} : QList<ViewController *>{};
}

void PageViewController::setPage(ViewController *page, Direction direction, bool animated,
                                 std::function<void(bool)> completion)
{
    if (!page || page == m_current) {
        if (completion)
            completion(true);
        return;
    }
    ViewController *previous = m_current;
    const bool appearing = isVisible();
    QWidget *container = view();
    QWidget *pageView = page->view();
    pageView->setParent(container);
    pageView->setGeometry(container->rect());
    if (appearing) {
        if (previous)
            previous->beginAppearanceTransition(false, animated);
        page->beginAppearanceTransition(true, animated);
    }
    m_current = page;
    pageView->show();
    pageView->raise();
    Accessibility::notifyChildrenChanged(container);
    auto finish = [this, previous = QPointer<ViewController>(previous),
                   page = QPointer<ViewController>(page), appearing,
                   completion = std::move(completion)](bool finished) {
        if (previous && previous != m_current && previous->isViewLoaded())
            previous->view()->hide();
        if (appearing) {
            if (previous)
                previous->endAppearanceTransition();
            if (page)
                page->endAppearanceTransition();
        }
        if (completion)
            completion(finished);
    };
    auto *sliding = qobject_cast<View *>(pageView);
    if (animated && previous && sliding && !Animation::isInstant()) {
        const QRectF target(container->rect());
        const qreal offset =
            (target.width() + m_spacing) * (direction == Direction::Forward ? 1 : -1);
        sliding->setFrame(target.translated(offset, 0));
        Animation::animate(
            0.3, [sliding, target] { sliding->setFrame(target); }, std::move(finish));
    } else {
        Animation::animate(0, {}, std::move(finish));
    }
}

bool PageViewController::turnForward()
{
    return m_dataSource && m_current &&
           turn(m_dataSource->pageAfter(this, m_current), Direction::Forward);
}

bool PageViewController::turnBackward()
{
    return m_dataSource && m_current &&
           turn(m_dataSource->pageBefore(this, m_current), Direction::Reverse);
}

bool PageViewController::turn(ViewController *target, Direction direction)
{
    if (!target)
        return false;
    QPointer<ViewController> previous = m_current;
    setPage(target, direction, true, [this, previous](bool finished) {
        if (m_dataSource)
            m_dataSource->didFinishTurning(this, finished, previous, true);
    });
    return true;
}

} // namespace pt
