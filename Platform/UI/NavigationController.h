#pragma once

#include "Platform/UI/ViewController.h"

#include <QList>
#include <QMarginsF>
#include <QPointer>
#include <memory>

namespace pt {

class NavigationBar;
class Toolbar;

// A stack of screens with a navigation bar on top and a toolbar at the bottom. The stack
// changes synchronously; only the slide of the views takes time when animated. The
// navigation controller owns the screens on its stack and deletes those it lets go
// (later, once their disappearance has run).
class NavigationController : public ViewController
{
    Q_OBJECT

public:
    explicit NavigationController(ViewController *root = nullptr, QObject *parent = nullptr);
    ~NavigationController() override;

    QList<ViewController *> viewControllers() const;
    ViewController *topViewController() const;
    // The top screen, or what it presents.
    ViewController *visibleViewController() const;

    void pushViewController(ViewController *controller, bool animated);
    ViewController *pushViewController(std::unique_ptr<ViewController> controller, bool animated);
    // Answers the popped screen (deleted later), or nullptr at the root.
    ViewController *popViewController(bool animated);
    QList<ViewController *> popToRootViewController(bool animated);
    QList<ViewController *> popToViewController(ViewController *controller, bool animated);
    // Replaces the stack. Screens not yet on it are adopted; screens left out are let go.
    void setViewControllers(const QList<ViewController *> &controllers, bool animated);
    // Makes one new screen the whole stack.
    ViewController *setRootViewController(std::unique_ptr<ViewController> controller,
                                          bool animated);

    NavigationBar *navigationBar();
    Toolbar *toolbar();
    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden, bool animated);
    bool isToolbarHidden() const { return m_toolbarHidden; }
    void setToolbarHidden(bool hidden, bool animated);

    // Where the top screen's view starts and what the bars cover of it.
    qreal contentTopInset() const;
    qreal contentBottomInset() const;
    // Completes a running slide at once. Every stack change does this before it reads the
    // stack: the ending slide's appearance hooks may change the stack themselves (a screen
    // that takes out the one under it), and a change worked out from the stack as it was
    // would bring back a screen already released.
    void finishTransition();

    // The top screen decides (subclasses may decide for the whole stack).
    int supportedInterfaceOrientations() const override;

Q_SIGNALS:
    void stackChanged();

protected:
    void loadView() override;
    QList<ViewController *> childViewControllersForAppearance() const override;

private:
    enum class Direction { Forward, Backward, None };
    void adopt(ViewController *controller);
    void release(ViewController *controller);
    void changeStack(QList<QPointer<ViewController>> newStack, bool animated, Direction direction);
    void layoutContainer();
    QRect contentRect() const;
    void refreshBar();
    QMarginsF contentInsets() const;
    void relayoutTopScreenFrom(const QMarginsF &previousInsets);

    QList<QPointer<ViewController>> m_stack;
    QPointer<NavigationBar> m_bar;
    QPointer<Toolbar> m_toolbar;
    QPointer<QWidget> m_content;
    bool m_barHidden = false;
    bool m_toolbarHidden = true;

    struct Transition;
    std::unique_ptr<Transition> m_transition;
};

} // namespace pt
