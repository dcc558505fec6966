/*
 * Implements the screen object: it makes its root view on first use, keeps parent and child
 * screens, a chain of presented screens and an appearance state, and performs storyboard segues.
 * view() runs loadView, viewDidLoad and viewLoaded once; every view set gets a property pointing
 * back to its controller and, unless it is a ControllerRootView, a resize filter, so layout hooks
 * run for either kind. Appearance changes pair beginAppearanceTransition with
 * endAppearanceTransition and pass on to childViewControllersForAppearance. Presenting adds the
 * view as a full-size layer of the key window and slides it up; dismissing slides it down, then
 * hides and deletes the screen when finished.
 */
#include "Platform/UI/ViewController.h"

#include "Platform/UI/Animation.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Storyboard.h"
#include "Platform/UI/UiLogging.h"
#include "Platform/UI/View.h"

#include <QEvent>

namespace pt {

// The default root view: runs the screen's layout hooks around its own layout.
class ControllerRootView : public View
{
public:
    explicit ControllerRootView(ViewController *owner) : m_owner(owner) {}

protected:
    void layoutSubviews() override
    {
        if (m_owner)
            m_owner->runLayoutHooks();
    }

private:
    // Guarded, so a root view outliving its controller just skips the hooks.
    QPointer<ViewController> m_owner;
};

namespace {

// The property holds a QPointer, so controllerOfView returns null once the controller is gone.
const char *const kControllerProperty = "ptViewController";

// Screens with a view of their own making still get their layout hooks on resize.
class LayoutHookFilter : public QObject
{
public:
    // Parented to the controller, so the filter is deleted with it; the hook is called through a
    // member pointer.
    explicit LayoutHookFilter(ViewController *owner, void (ViewController::*hook)())
        : QObject(owner), m_owner(owner), m_hook(hook)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize && m_owner)
            (m_owner->*m_hook)();
        // The resize is never consumed; the view still handles it normally.
        return QObject::eventFilter(watched, event);
    }

private:
    ViewController *m_owner;
    void (ViewController::*m_hook)();
};

} // namespace

ViewController::ViewController(QObject *parent) : QObject(parent) {}

// If the view was already destroyed elsewhere the QPointer is null and this deletes nothing.
ViewController::~ViewController()
{
    // The view belongs to this screen even while a container shows it.
    delete m_view.data();
}

QWidget *ViewController::view()
{
    // The flag stops recursion: a loadView that calls view() gets null back instead of loading
    // again.
    if (!m_view && !m_loadingView) {
        m_loadingView = true;
        loadView();
        // A loadView override that sets no view still ends with the default root view.
        if (!m_view)
            setView(new ControllerRootView(this));
        m_loadingView = false;
        // Called after the flag is reset, so viewDidLoad can use view() freely.
        viewDidLoad();
        Q_EMIT viewLoaded();
    }
    return m_view;
}

void ViewController::loadView()
{
    setView(new ControllerRootView(this));
}

void ViewController::setView(QWidget *view)
{
    if (m_view == view)
        return;
    // The previous view is deleted, so callers must not keep using it after replacing it.
    delete m_view.data();
    m_view = view;
    if (view)
        view->setProperty(kControllerProperty, QVariant::fromValue(QPointer<QObject>(this)));
    // Each custom view set here gets its own filter; the default root view runs the hooks from its
    // own layoutSubviews instead.
    if (view && !dynamic_cast<ControllerRootView *>(view))
        view->installEventFilter(new LayoutHookFilter(this, &ViewController::runLayoutHooks));
}

ViewController *ViewController::controllerOfView(const QWidget *view)
{
    if (!view)
        return nullptr;
    return qobject_cast<ViewController *>(
        view->property(kControllerProperty).value<QPointer<QObject>>().data());
}

void ViewController::runLayoutHooks()
{
    viewWillLayoutSubviews();
    viewDidLayoutSubviews();
}

QString ViewController::title() const
{
    return m_navigationItem.title();
}

void ViewController::setTitle(const QString &title)
{
    m_navigationItem.setTitle(title);
}

void ViewController::setNavigationControllerInternal(NavigationController *nav)
{
    m_navigationController = nav;
}

Storyboard *ViewController::storyboard() const
{
    return static_cast<Storyboard *>(m_storyboard.data());
}

void ViewController::setStoryboard(Storyboard *storyboard)
{
    m_storyboard = storyboard;
}

NavigationController *ViewController::navigationController() const
{
    // A screen's own navigation controller wins; otherwise the nearest ancestor's is used, or null
    // at the top.
    if (m_navigationController)
        return static_cast<NavigationController *>(m_navigationController.data());
    return m_parentViewController ? m_parentViewController->navigationController() : nullptr;
}

QList<ViewController *> ViewController::childViewControllers() const
{
    QList<ViewController *> result;
    for (const auto &child : m_children) {
        // Children destroyed elsewhere drop out of the list here.
        if (child)
            result.append(child);
    }
    return result;
}

void ViewController::addChildViewController(ViewController *child)
{
    // Null, self and a screen already in the list are ignored.
    if (!child || child == this || m_children.contains(child))
        return;
    // Leaving the old parent first keeps a screen in at most one child list; becoming this
    // QObject's child ties its lifetime to this screen.
    child->removeFromParentViewController();
    child->setParent(this);
    child->m_parentViewController = this;
    m_children.append(child);
}

void ViewController::removeFromParentViewController()
{
    if (!m_parentViewController)
        return;
    // Only the child list and back pointer are cleared; the QObject parent stays as it was.
    m_parentViewController->m_children.removeAll(this);
    m_parentViewController = nullptr;
}

QList<ViewController *> ViewController::childViewControllersForAppearance() const
{
    // By default every live child takes part in appearance calls.
    return childViewControllers();
}

void ViewController::forEachShownScreen(const std::function<void(ViewController *)> &visit)
{
    // Visits this screen first, then each child's screens, then the presented chain above it.
    visit(this);
    for (ViewController *child : childViewControllersForAppearance())
        child->forEachShownScreen(visit);
    if (m_presented)
        m_presented->forEachShownScreen(visit);
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    if (appearing) {
        // When isVisible() already reports true the call ends here, and the children are not
        // visited either.
        if (isVisible())
            return;
        // The view is loaded before viewWillAppear, so the hook can use it.
        view();
        m_appearance = AppearanceState::Appearing;
        m_appearanceAnimated = animated;
        viewWillAppear(animated);
    } else {
        if (!isVisible())
            return;
        m_appearance = AppearanceState::Disappearing;
        m_appearanceAnimated = animated;
        viewWillDisappear(animated);
    }
    // Children get the same transition after their parent's will-hook has run.
    for (ViewController *child : childViewControllersForAppearance())
        child->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition()
{
    if (m_appearance == AppearanceState::Appearing) {
        m_appearance = AppearanceState::Appeared;
        viewDidAppear(m_appearanceAnimated);
    } else if (m_appearance == AppearanceState::Disappearing) {
        m_appearance = AppearanceState::Disappeared;
        viewDidDisappear(m_appearanceAnimated);
    } else {
        // An end without a matching begin does nothing and does not reach the children.
        return;
    }
    for (ViewController *child : childViewControllersForAppearance())
        child->endAppearanceTransition();
}

qreal ViewController::topLayoutGuideLength() const
{
    const NavigationController *nav = navigationController();
    return nav ? nav->contentTopInset() : 0;
}

qreal ViewController::bottomLayoutGuideLength() const
{
    const NavigationController *nav = navigationController();
    return nav ? nav->contentBottomInset() : 0;
}

void ViewController::presentViewController(ViewController *controller, bool animated,
                                           std::function<void()> completion)
{
    if (!controller || controller == this)
        return;
    // While a screen is presented and not on its way out, the new one goes on top of it; a screen
    // being dismissed is passed over so the new one is not removed with it.
    if (m_presented && !m_presented->m_beingDismissed) {
        // Present from the top of the chain, so that nothing is hidden behind.
        m_presented->presentViewController(controller, animated, std::move(completion));
        return;
    }
    Window *window = Application::shared().keyWindow();
    // The presented screen becomes this screen's QObject child, so it is deleted with it if not
    // dismissed earlier.
    controller->setParent(this);
    controller->m_presenting = this;
    m_presented = controller;

    QWidget *presentedView = controller->view();
    window->addFullSizeLayer(presentedView);
    const QRectF finalFrame = QRectF(QPointF(0, 0), QSizeF(window->size()));

    // Appearance calls are made only when the window is visible, and finish repeats that decision
    // through the captured flag.
    const bool visible = window->isVisible();
    if (visible) {
        beginAppearanceTransition(false, animated);
        controller->beginAppearanceTransition(true, animated);
    }
    // Both screens are captured as QPointers so finish still runs safely if either is deleted
    // before the animation ends.
    auto finish = [self = QPointer<ViewController>(this),
                   controller = QPointer<ViewController>(controller), visible,
                   completion = std::move(completion)](bool) {
        if (visible && self)
            self->endAppearanceTransition();
        if (visible && controller)
            controller->endAppearanceTransition();
        if (completion)
            completion();
    };
    auto *slidingView = qobject_cast<View *>(presentedView);
    if (animated && slidingView && !Animation::isInstant()) {
        // Example: in a 390×844 window the view starts at (0, 844) and slides to (0, 0) over 0.3
        // seconds.
        slidingView->setFrame(finalFrame.translated(0, finalFrame.height()));
        Animation::animate(
            0.3, [slidingView, finalFrame] { slidingView->setFrame(finalFrame); },
            std::move(finish), QEasingCurve::OutCubic);
    } else {
        presentedView->setGeometry(finalFrame.toRect());
        // Without sliding, the view is placed at once, and a zero-length animation still delivers
        // finish through the same route.
        Animation::animate(0, {}, std::move(finish));
    }
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion)
{
    if (!m_presented) {
        // With nothing presented here, the request passes to the presenter, so a presented screen
        // can dismiss itself.
        if (m_presenting)
            m_presenting->dismissViewController(animated, std::move(completion));
        return;
    }
    ViewController *presented = m_presented;
    // Screens presented above the one leaving go first, without animation.
    if (presented->m_presented)
        presented->dismissViewController(false); // the chain above goes first
    // Marks the leaving screen so a presentation made before finish runs is not forwarded onto it.
    presented->m_beingDismissed = true;
    const bool visible = presented->isVisible();
    if (visible) {
        presented->beginAppearanceTransition(false, animated);
        beginAppearanceTransition(true, animated);
    }
    auto finish = [self = QPointer<ViewController>(this),
                   presented = QPointer<ViewController>(presented), visible,
                   completion = std::move(completion)](bool) {
        if (presented) {
            if (visible)
                presented->endAppearanceTransition();
            if (presented->m_view)
                presented->m_view->hide();
            presented->m_presenting = nullptr;
            // Deletion waits for the event loop; the screen's destructor then deletes its view.
            presented->deleteLater();
        }
        if (self) {
            // Cleared only if no new screen has been presented here in the meantime.
            if (self->m_presented == presented)
                self->m_presented = nullptr;
            if (visible)
                self->endAppearanceTransition();
        }
        // The presented screen may have turned the phone to where the screens under it do
        // not go.
        Application::shared().turnToSupportedOrientation();
        if (completion)
            completion();
    };
    auto *slidingView = qobject_cast<View *>(presented->m_view.data());
    if (animated && slidingView && !Animation::isInstant()) {
        const QRectF frame = slidingView->frame();
        Animation::animate(
            0.3,
            [slidingView, frame] { slidingView->setFrame(frame.translated(0, frame.height())); },
            std::move(finish), QEasingCurve::InCubic);
    } else {
        Animation::animate(0, {}, std::move(finish));
    }
}

bool ViewController::performSegueWithIdentifier(const QString &identifier, const QVariant &sender)
{
    Storyboard *board = storyboard();
    // Only the direct parent's storyboard is tried when this screen has none.
    if (!board && m_parentViewController)
        board = m_parentViewController->storyboard();
    const SegueDefinition *definition = board ? board->segue(identifier) : nullptr;
    if (!definition) {
        // A missing segue is a wiring fault; the screen stays where it is.
        qCWarning(lcUi) << "No segue" << identifier << "from" << metaObject()->className();
        return false;
    }
    std::unique_ptr<ViewController> destination = board->instantiateSegueDestination(*definition);
    if (!destination) {
        qCWarning(lcUi) << "Segue" << identifier << "has no destination scene"
                        << definition->destinationScene;
        return false;
    }
    StoryboardSegue segue{identifier, this, destination.get()};
    // The destination is still owned here while prepareForSegue fills it, so it is freed if
    // nothing takes it.
    prepareForSegue(segue, sender);

    NavigationController *nav = navigationController();
    // A push without a navigation controller, like any modal segue, is presented instead; either
    // call takes ownership through release.
    if (definition->kind == SegueKind::Push && nav) {
        nav->pushViewController(destination.release(), true);
    } else {
        presentViewController(destination.release(), true);
    }
    return true;
}

} // namespace pt
