#pragma once

#include "Platform/UI/NavigationItem.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

namespace pt {

class NavigationController;
class Storyboard;
class ViewController;

// A segue on its way: prepareForSegue() sees it before the destination is shown.
struct StoryboardSegue
{
    QString identifier;
    ViewController *source = nullptr;
    ViewController *destination = nullptr;
};

// A screen. Its view is built on first use (loadView, then viewDidLoad) and the
// appearance hooks run as the screen enters and leaves the visible hierarchy.
// Ownership follows Qt parents: a navigation controller, a presenting screen or a
// parent screen owns the screens it holds and deletes them (later) when it lets go.
class ViewController : public QObject
{
    Q_OBJECT

public:
    enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

    explicit ViewController(QObject *parent = nullptr);
    ~ViewController() override;

    QWidget *view();
    bool isViewLoaded() const { return m_view != nullptr; }
    // For loadView() overrides: the screen's root view (the screen owns it).
    void setView(QWidget *view);
    // The screen whose root view this is, or nothing.
    static ViewController *controllerOfView(const QWidget *view);

    QString title() const;
    void setTitle(const QString &title);
    NavigationItem *navigationItem() { return &m_navigationItem; }

    // The navigation controller showing this screen, or the one showing its parent.
    NavigationController *navigationController() const;
    ViewController *parentViewController() const { return m_parentViewController; }
    QList<ViewController *> childViewControllers() const;
    // Containment: the parent owns the child; the caller places the child's view.
    void addChildViewController(ViewController *child);
    void removeFromParentViewController();

    // Modal presentation over the whole window. The presented screen is owned by the
    // presenter until dismissed. Completion runs once the presentation has finished.
    void presentViewController(ViewController *controller, bool animated,
                               std::function<void()> completion = {});
    // Dismisses the screen this one presents, or, when it presents none, itself.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    ViewController *presentedViewController() const { return m_presented; }
    ViewController *presentingViewController() const { return m_presenting; }

    // Segues come from the storyboard that made this screen.
    Storyboard *storyboard() const;
    void setStoryboard(Storyboard *storyboard);
    // Answers false (and logs) when the storyboard has no segue of that name.
    bool performSegueWithIdentifier(const QString &identifier, const QVariant &sender = {});

    AppearanceState appearanceState() const { return m_appearance; }
    bool isVisible() const
    {
        return m_appearance == AppearanceState::Appearing ||
               m_appearance == AppearanceState::Appeared;
    }

    // Distance from the view's top (bottom) to the first point not covered by the bars.
    qreal topLayoutGuideLength() const;
    qreal bottomLayoutGuideLength() const;

    // Wraps a callback so that it does nothing once this screen is gone: for promise
    // continuations, timers and notification blocks that must not touch a released screen.
    template <typename F> auto guarded(F callback)
    {
        return [self = QPointer<ViewController>(this),
                callback = std::move(callback)](auto &&...args) {
            if (self)
                callback(std::forward<decltype(args)>(args)...);
        };
    }

    // Rotation. Orientations are the platform's values (1 portrait, 2 upside down, 3 and 4
    // the two landscapes); a mask has bit (1 << orientation) set for each allowed one.
    virtual int supportedInterfaceOrientations() const { return (1 << 1) | (1 << 3) | (1 << 4); }
    virtual void willRotateToInterfaceOrientationDuration(int orientation, double seconds)
    {
        Q_UNUSED(orientation)
        Q_UNUSED(seconds)
    }
    virtual void didRotateFromInterfaceOrientation(int fromOrientation)
    {
        Q_UNUSED(fromOrientation)
    }
    // The screen's view is about to take this size (a rotation or a resized window).
    virtual void viewWillTransitionToSize(const QSizeF &size) { Q_UNUSED(size) }
    // Visits this screen, then the children that are shown with it and the screen it presents,
    // each with everything it shows in turn (how rotations reach every shown screen).
    void forEachShownScreen(const std::function<void(ViewController *)> &visit);

    // Appearance transitions, driven by containers (navigation, presentation, window).
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

Q_SIGNALS:
    void viewLoaded();

protected:
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { Q_UNUSED(animated) }
    virtual void viewDidAppear(bool animated) { Q_UNUSED(animated) }
    virtual void viewWillDisappear(bool animated) { Q_UNUSED(animated) }
    virtual void viewDidDisappear(bool animated) { Q_UNUSED(animated) }
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void prepareForSegue(const StoryboardSegue &segue, const QVariant &sender)
    {
        Q_UNUSED(segue)
        Q_UNUSED(sender)
    }
    // The children that appear and disappear with this screen (all of them by default).
    virtual QList<ViewController *> childViewControllersForAppearance() const;

private:
    friend class NavigationController;
    friend class ControllerRootView;
    void runLayoutHooks();
    void setNavigationControllerInternal(NavigationController *nav);

    QPointer<QWidget> m_view;
    NavigationItem m_navigationItem;
    QPointer<QObject> m_navigationController; // a NavigationController
    QPointer<ViewController> m_parentViewController;
    QList<QPointer<ViewController>> m_children;
    QPointer<ViewController> m_presented;
    QPointer<ViewController> m_presenting;
    // Sliding away: what is presented meanwhile goes over the presenter, not over this
    // screen, which is deleted when its slide ends.
    bool m_beingDismissed = false;
    QPointer<QObject> m_storyboard; // a Storyboard
    AppearanceState m_appearance = AppearanceState::Disappeared;
    bool m_appearanceAnimated = false;
    bool m_loadingView = false;
};

} // namespace pt
