/*
 * Keeps a stack of view controllers as guarded pointers and shows the topmost one inside a content
 * widget that sits between a navigation bar and a toolbar. The push, pop and set methods build a
 * new list and hand it to changeStack. changeStack adopts the newcomers, swaps the stack, begins
 * appearance hooks and refreshes the bar, then either ends the transition at once or slides the
 * two top views in parallel. finishTransition ends every transition: it stops the slide, hides the
 * outgoing view, ends the hooks and lets go of screens dropped from the stack. Layout runs from
 * the container's layoutSubviews through layoutContainer, and a translucent bar overlaps the
 * content instead of shrinking it.
 */
#include "Platform/UI/NavigationController.h"

#include "Platform/UI/Animation.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/View.h"

#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

namespace pt {

namespace {

// The navigation controller's own view: it lays out bar, content and toolbar.
class ContainerView : public View
{
public:
    // Called on every layoutSubviews; loadView sets it to the controller's layoutContainer.
    std::function<void()> onLayout;

protected:
    void layoutSubviews() override
    {
        if (onLayout)
            onLayout();
    }
};

// Duration of both halves of the parallel slide, in milliseconds.
constexpr int kSlideMs = 300;

} // namespace

// State of one stack change from changeStack until finishTransition ends it. The guarded pointers
// read null if a screen is deleted in between.
struct NavigationController::Transition
{
    QPointer<ViewController> from;
    QPointer<ViewController> to;
    // Screens that were on the old stack but not the new one; they are handed to release only at
    // the end, after their disappearance hooks have ended.
    QList<QPointer<ViewController>> released;
    // Set only when the controller is visible and the top screen changed; finishTransition ends
    // hooks only in that case, matching the begin calls.
    bool appearance = false;
    QPointer<QParallelAnimationGroup> animation;
};

NavigationController::NavigationController(ViewController *root, QObject *parent)
    : ViewController(parent)
{
    // No view exists yet, so this only adopts the root and stores the stack.
    if (root)
        setViewControllers({root}, false);
}

NavigationController::~NavigationController()
{
    // Stops a running slide; the transition is then dropped without finishTransition, so no hooks
    // end and no screen is released here.
    if (m_transition && m_transition->animation)
        m_transition->animation->stop();
}

void NavigationController::loadView()
{
    auto *container = new ContainerView;
    m_content = new QWidget(container);
    m_bar = new NavigationBar(container);
    m_toolbar = new Toolbar(container);
    m_toolbar->hide();
    // The bar's back button pops with animation.
    connect(m_bar, &NavigationBar::backRequested, this, [this] { popViewController(true); });
    // From here on, each layout pass of the container re-frames content, bar, toolbar and top
    // view.
    container->onLayout = [this] { layoutContainer(); };
    setView(container);
    // Of the stacked screens, only the top one has its view loaded and placed inside the content
    // widget.
    for (const auto &controller : std::as_const(m_stack)) {
        if (controller == topViewController())
            controller->view()->setParent(m_content);
    }
    if (ViewController *top = topViewController())
        top->view()->show();
    // Runs after the bar exists; earlier refreshBar calls return early without a bar.
    refreshBar();
}

NavigationBar *NavigationController::navigationBar()
{
    // Forces loadView so the bar exists before it is returned.
    view();
    return m_bar;
}

Toolbar *NavigationController::toolbar()
{
    view();
    return m_toolbar;
}

// Skips stack entries whose screen has been deleted, so the result can be shorter than the stored
// stack.
QList<ViewController *> NavigationController::viewControllers() const
{
    QList<ViewController *> result;
    for (const auto &controller : m_stack) {
        if (controller)
            result.append(controller);
    }
    return result;
}

ViewController *NavigationController::topViewController() const
{
    // The top is the last entry that is still alive, not simply the last entry.
    for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it) {
        if (*it)
            return *it;
    }
    return nullptr;
}

ViewController *NavigationController::visibleViewController() const
{
    // Follows the presentation chain to its end: if the top presents A and A presents B, the
    // answer is B.
    ViewController *visible =
        presentedViewController() ? presentedViewController() : topViewController();
    while (visible && visible->presentedViewController())
        visible = visible->presentedViewController();
    return visible;
}

int NavigationController::supportedInterfaceOrientations() const
{
    const ViewController *top = topViewController();
    // An empty stack falls back to the base class answer.
    return top ? top->supportedInterfaceOrientations()
               : ViewController::supportedInterfaceOrientations();
}

QList<ViewController *> NavigationController::childViewControllersForAppearance() const
{
    ViewController *top = topViewController();
    // Only the top screen receives forwarded appearance calls.
    return top ? QList<ViewController *>{top} : QList<ViewController *>{};
}

void NavigationController::pushViewController(ViewController *controller, bool animated)
{
    // Ends any slide first, so its hooks run before the stack is read.
    finishTransition();
    // Null screens and screens already on the stack are ignored, so no screen appears twice.
    if (!controller || m_stack.contains(controller))
        return;
    auto stack = m_stack;
    stack.append(controller);
    changeStack(stack, animated, Direction::Forward);
}

ViewController *NavigationController::pushViewController(std::unique_ptr<ViewController> controller,
                                                         bool animated)
{
    // The controller takes ownership through adopt, which reparents the screen to it.
    ViewController *raw = controller.release();
    pushViewController(raw, animated);
    return raw;
}

ViewController *NavigationController::popViewController(bool animated)
{
    finishTransition();
    // Works on the live list; an empty stack or one with only a root returns nullptr.
    const auto stack = viewControllers();
    if (stack.size() < 2)
        return nullptr;
    // Returned to the caller although release schedules its deletion through deleteLater.
    ViewController *popped = stack.last();
    QList<QPointer<ViewController>> remaining;
    for (int i = 0; i < stack.size() - 1; ++i)
        remaining.append(stack.at(i));
    changeStack(remaining, animated, Direction::Backward);
    return popped;
}

QList<ViewController *> NavigationController::popToRootViewController(bool animated)
{
    const auto stack = viewControllers();
    if (stack.isEmpty())
        return {};
    // At the root this returns an empty list, because popToViewController refuses a target that is
    // already the top.
    return popToViewController(stack.first(), animated);
}

QList<ViewController *> NavigationController::popToViewController(ViewController *controller,
                                                                  bool animated)
{
    finishTransition();
    const auto stack = viewControllers();
    const int index = stack.indexOf(controller);
    // A target that is not on the stack, or is already on top, pops nothing.
    if (index < 0 || index == stack.size() - 1)
        return {};
    QList<QPointer<ViewController>> remaining;
    for (int i = 0; i <= index; ++i)
        remaining.append(stack.at(i));
    // Screens above the target, from bottom to top: for [A, B, C, D] with target B, the remaining
    // stack is [A, B] and the popped list is [C, D].
    const QList<ViewController *> popped = stack.mid(index + 1);
    changeStack(remaining, animated, Direction::Backward);
    return popped;
}

void NavigationController::setViewControllers(const QList<ViewController *> &controllers,
                                              bool animated)
{
    finishTransition();
    QList<QPointer<ViewController>> stack;
    for (ViewController *controller : controllers) {
        // Drops nulls and keeps only the first occurrence of a duplicate.
        if (controller && !stack.contains(controller))
            stack.append(controller);
    }
    ViewController *oldTop = topViewController();
    // The direction follows from the old top. If the top is unchanged there is no slide. If the
    // old top stays somewhere in the new stack, the change is Backward. Otherwise it is Forward.
    // For example, [A, B, C] to [A, B] is Backward, and [A] to [C] is Forward.
    const bool topIsNew = !stack.isEmpty() && stack.last() != oldTop;
    const bool oldTopStays = oldTop && stack.contains(oldTop);
    changeStack(stack, animated,
                !topIsNew ? Direction::None
                          : (oldTopStays ? Direction::Backward : Direction::Forward));
}

ViewController *
NavigationController::setRootViewController(std::unique_ptr<ViewController> controller,
                                            bool animated)
{
    ViewController *raw = controller.release();
    // A null root leaves the stack as it is and returns null.
    if (raw)
        setViewControllers({raw}, animated);
    return raw;
}

void NavigationController::adopt(ViewController *controller)
{
    // Runs for every entry of the new stack, including screens already on it; it detaches a screen
    // from any previous parent controller before reparenting it.
    controller->removeFromParentViewController();
    controller->setParent(this);
    controller->setNavigationControllerInternal(this);
}

void NavigationController::release(ViewController *controller)
{
    // Leaves alone a screen that has been reparented elsewhere since it was adopted.
    if (!controller || controller->parent() != this)
        return;
    controller->setNavigationControllerInternal(nullptr);
    // Hidden at once but deleted only on the event loop, so a pointer returned by a pop stays
    // valid until then.
    if (controller->isViewLoaded())
        controller->view()->hide();
    controller->deleteLater();
}

void NavigationController::changeStack(QList<QPointer<ViewController>> newStack, bool animated,
                                       Direction direction)
{
    // Ends any pending transition so that oldTop and oldStack reflect the result of its hooks.
    finishTransition();
    ViewController *oldTop = topViewController();
    const QList<QPointer<ViewController>> oldStack = m_stack;
    for (const auto &controller : newStack)
        adopt(controller);
    m_stack = newStack;
    ViewController *newTop = topViewController();

    auto transition = std::make_unique<Transition>();
    transition->from = oldTop;
    transition->to = newTop;
    for (const auto &controller : oldStack) {
        if (controller && !m_stack.contains(controller))
            transition->released.append(controller);
    }
    // Appearance hooks run only when the controller is visible and the top actually changes.
    transition->appearance = isVisible() && oldTop != newTop;

    // Loads the new top's view and fills the content widget with it before any hook or slide sees
    // it.
    if (isViewLoaded() && newTop) {
        QWidget *newView = newTop->view();
        newView->setParent(m_content);
        newView->setGeometry(QRect(QPoint(0, 0), m_content->size()));
    }
    if (transition->appearance) {
        if (oldTop)
            oldTop->beginAppearanceTransition(false, animated);
        if (newTop)
            newTop->beginAppearanceTransition(true, animated);
    }
    // Updates the bar's items to match the new stack before listeners of stackChanged run.
    refreshBar();
    Q_EMIT stackChanged();

    // Stored before the slide decision; without a slide, finishTransition below consumes it at
    // once.
    m_transition = std::move(transition);
    // A slide needs two different loaded tops, a visible content widget, a direction and
    // non-instant animation; otherwise the change completes immediately.
    const bool slide = animated && !Animation::isInstant() && isViewLoaded() &&
                       m_content->isVisible() && oldTop && newTop && oldTop != newTop &&
                       oldTop->isViewLoaded() && direction != Direction::None;
    // Shown and raised above the old view, so a forward slide covers the outgoing view.
    if (newTop && isViewLoaded()) {
        newTop->view()->show();
        newTop->view()->raise();
    }
    if (!slide) {
        finishTransition();
        return;
    }
    const int width = m_content->width();
    QWidget *fromView = oldTop->view();
    QWidget *toView = newTop->view();
    const bool forward = direction == Direction::Forward;
    // When going back, the outgoing view is raised so it slides off on top of the incoming one.
    if (!forward)
        fromView->raise();
    auto *group = new QParallelAnimationGroup(this);
    auto *moveIn = new QPropertyAnimation(toView, "pos", group);
    moveIn->setDuration(kSlideMs);
    // With a content width of 300, forward moves the new view from x 300 to 0 and the old view
    // from 0 to -100; backward moves the new view from -100 to 0 and the old view from 0 to 300.
    moveIn->setStartValue(QPoint(forward ? width : -width / 3, 0));
    moveIn->setEndValue(QPoint(0, 0));
    moveIn->setEasingCurve(QEasingCurve::OutCubic);
    auto *moveOut = new QPropertyAnimation(fromView, "pos", group);
    moveOut->setDuration(kSlideMs);
    moveOut->setStartValue(QPoint(0, 0));
    moveOut->setEndValue(QPoint(forward ? -width / 3 : width, 0));
    moveOut->setEasingCurve(QEasingCurve::OutCubic);
    m_transition->animation = group;
    // A slide that reaches its end completes the transition.
    connect(group, &QAbstractAnimation::finished, this, &NavigationController::finishTransition);
    group->start();
}

void NavigationController::finishTransition()
{
    if (!m_transition)
        return;
    // Taken out first, so a stack change made by the hooks below finds no transition and can start
    // its own.
    std::unique_ptr<Transition> transition = std::move(m_transition);
    if (transition->animation) {
        // Disconnects first so the group's finished signal can no longer reach this method.
        disconnect(transition->animation, nullptr, this, nullptr);
        transition->animation->stop();
        transition->animation->deleteLater();
    }
    ViewController *top = topViewController();
    // The old top is hidden only if it is not the top again, which can happen when hooks have
    // rebuilt the stack.
    if (transition->from && transition->from != top && transition->from->isViewLoaded())
        transition->from->view()->hide();
    // Resets the position that a slide stopped midway may have left behind.
    if (top && top->isViewLoaded() && isViewLoaded())
        top->view()->move(0, 0);
    if (transition->appearance) {
        if (transition->from)
            transition->from->endAppearanceTransition();
        if (transition->to)
            transition->to->endAppearanceTransition();
    }
    // Screens are released last, after their disappearance hooks have ended.
    for (const auto &released : transition->released)
        release(released);
}

void NavigationController::refreshBar()
{
    // Does nothing before loadView; loadView refreshes the bar itself.
    if (!m_bar)
        return;
    QList<NavigationItem *> items;
    // One item per live screen, ordered from bottom to top.
    for (ViewController *controller : viewControllers())
        items.append(controller->navigationItem());
    m_bar->setItems(items);
}

// The animated flag is ignored. The insets are captured before the change so the top screen is
// told only when they move.
void NavigationController::setNavigationBarHidden(bool hidden, bool)
{
    view();
    const QMarginsF insets = contentInsets();
    m_barHidden = hidden;
    m_bar->setVisible(!hidden);
    layoutContainer();
    relayoutTopScreenFrom(insets);
}

void NavigationController::setToolbarHidden(bool hidden, bool animated)
{
    view();
    // Does nothing when both the flag and the toolbar's visibility already agree with the request.
    if (m_toolbarHidden == hidden && m_toolbar->isVisible() == !hidden)
        return;
    const QMarginsF insets = contentInsets();
    m_toolbarHidden = hidden;
    // For a container of height H and a toolbar of height h, the shown frame starts at y H−h and
    // the hidden frame at y H, just below the bottom edge.
    const QRectF shown(0, view()->height() - Toolbar::kHeight, view()->width(), Toolbar::kHeight);
    const QRectF gone = shown.translated(0, Toolbar::kHeight);
    QPointer<Toolbar> bar = m_toolbar;
    if (!hidden) {
        // When animated, a toolbar being shown starts below the edge and slides up.
        bar->setFrame(animated ? gone : shown);
        bar->show();
        bar->raise();
    }
    // A duration of 0 applies the frame at once; the completion hides the toolbar only if it is
    // still meant to be hidden.
    Animation::animate(
        animated ? 0.2 : 0,
        [bar, hidden, shown, gone] {
            if (bar)
                bar->setFrame(hidden ? gone : shown);
        },
        [this, bar, hidden](bool) {
            // A later call may have changed its mind while this one ran.
            if (bar && hidden && m_toolbarHidden)
                bar->hide();
        });
    // layoutContainer frames the toolbar only while it is shown, so hiding it leaves the frame to
    // the animation.
    layoutContainer();
    relayoutTopScreenFrom(insets);
}

QMarginsF NavigationController::contentInsets() const
{
    // Only translucent, visible bars produce insets, because opaque bars shrink the content
    // rectangle instead.
    return QMarginsF(0, contentTopInset(), 0, contentBottomInset());
}

void NavigationController::relayoutTopScreenFrom(const QMarginsF &previousInsets)
{
    // A translucent bar that comes or goes leaves the content's size as it was, so no resize
    // tells the top screen; it lays out again itself, so that what it keeps clear of the bars
    // follows them (a list down to the bottom once the toolbar has gone).
    if (contentInsets() == previousInsets)
        return;
    ViewController *top = topViewController();
    if (top && top->isViewLoaded())
        top->runLayoutHooks();
}

qreal NavigationController::contentTopInset() const
{
    // Zero when the bar is hidden, opaque or not created yet.
    return (!m_barHidden && m_bar && m_bar->isTranslucent()) ? NavigationBar::kHeight : 0;
}

qreal NavigationController::contentBottomInset() const
{
    return (!m_toolbarHidden && m_toolbar && m_toolbar->isTranslucent()) ? Toolbar::kHeight : 0;
}

QRect NavigationController::contentRect() const
{
    if (!isViewLoaded())
        return {};
    // The container is the content widget's parent, from loadView.
    const QWidget *container = m_content->parentWidget();
    int top = 0;
    int bottom = container->height();
    // Only an opaque, visible bar pushes the content down; the same holds for the toolbar at the
    // bottom.
    if (!m_barHidden && !m_bar->isTranslucent())
        top = int(NavigationBar::kHeight);
    if (!m_toolbarHidden && !m_toolbar->isTranslucent())
        bottom -= int(Toolbar::kHeight);
    // qMax keeps the height at zero or above when the container is shorter than both bars
    // together.
    return QRect(0, top, container->width(), qMax(0, bottom - top));
}

void NavigationController::layoutContainer()
{
    if (!isViewLoaded())
        return;
    QWidget *container = m_content->parentWidget();
    m_content->setGeometry(contentRect());
    // The bar is framed even while hidden, so it is in place when shown again.
    m_bar->setFrame(QRectF(0, 0, container->width(), NavigationBar::kHeight));
    m_bar->raise();
    // A hidden toolbar keeps the frame its hide animation gave it.
    if (!m_toolbarHidden)
        m_toolbar->setFrame(QRectF(0, container->height() - Toolbar::kHeight, container->width(),
                                   Toolbar::kHeight));
    m_toolbar->raise();
    if (ViewController *top = topViewController()) {
        // Skipped during a slide, because the animation is moving the view's position and a reset
        // would make it jump.
        if (top->isViewLoaded() && !(m_transition && m_transition->animation))
            top->view()->setGeometry(QRect(QPoint(0, 0), m_content->size()));
    }
}

} // namespace pt
