/*
 * Shows one page at a time inside the pager's view, sliding the new page in from the side on an
 * animated change and hiding the old one when the slide ends. When the pager is visible, setPage
 * wraps the change in appearance transitions of both pages. turnForward and turnBackward ask the
 * data source for the neighbour and report the end of the turn back to it. A horizontal swipe over
 * the view turns the page when it is long enough and otherwise reports a turn given up.
 */
#include "Platform/UI/PageViewController.h"

#include "Platform/UI/Accessibility/Accessibility.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/SwipeGestureFilter.h"
#include "Platform/UI/View.h"

#include <QMouseEvent>

namespace pt {

namespace {

// Takes the presses that nothing on the page takes (the blank space below the rows), so that
// a drag there reaches the swipe filter as one from a row does.
class SwipeView : public View
{
protected:
    // Accepting the press makes this view receive the moves of the drag that follows, so the swipe
    // filter installed on it sees them.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
};

} // namespace

PageViewController::PageViewController(QObject *parent) : ViewController(parent) {}

void PageViewController::loadView()
{
    auto *view = new SwipeView;
    // A drag of more than a third of the width turns the page; a shorter one is a turn begun
    // and given up.
    auto *swipes = new SwipeGestureFilter(view);
    swipes->onSwipe = [this, view](qreal dx) {
        // Example: on a 390-wide view a drag must pass 130 either way; a leftward drag (negative
        // dx) turns forward.
        if (std::abs(dx) > view->width() / 3.0) {
            dx < 0 ? turnForward() : turnBackward();
        } else if (m_dataSource && m_current) {
            // The page never left: the turn ends, finished and not completed.
            m_dataSource->didFinishTurning(this, true, m_current, false);
        }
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
    // A null page, or the page already shown, changes nothing, but the completion still runs as
    // finished.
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
    // The pages are not owned here and may be destroyed before the slide ends, so they are held
    // through guarded pointers.
    auto finish = [this, previous = QPointer<ViewController>(previous),
                   page = QPointer<ViewController>(page), appearing,
                   completion = std::move(completion)](bool finished) {
        // The old page is hidden only if it has not become current again in the meantime, for
        // example after a quick turn back.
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
    // A slide needs a previous page and a View to move; every other case still finishes through a
    // zero-length animate call.
    if (animated && previous && sliding && !Animation::isInstant()) {
        const QRectF target(container->rect());
        // Forward starts one width plus the spacing to the right; with width 390 and spacing 10
        // the page starts at x 400.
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
    // Taken before setPage replaces m_current, so the data source is told which page was left.
    QPointer<ViewController> previous = m_current;
    setPage(target, direction, true, [this, previous](bool finished) {
        if (m_dataSource)
            m_dataSource->didFinishTurning(this, finished, previous, true);
    });
    return true;
}

} // namespace pt
