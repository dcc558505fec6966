#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace pt {

class ViewController;

// The application's one window, phone-sized: the root screen's view fills it, presented
// screens and overlays (alerts, progress) lie above it at full size.
class Window : public QWidget
{
    Q_OBJECT

public:
    explicit Window(QWidget *parent = nullptr);

    // Adds a child that always covers the whole window, above everything so far.
    void addFullSizeLayer(QWidget *layer);

Q_SIGNALS:
    void visibilityChanged(QWindow::Visibility visibility);
    void closeRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_watchingVisibility = false;
};

// The application object: the key window with its root screen and the life cycle.
// The application enters the background when its window is minimised or hidden (not on
// focus loss) and returns when the window is shown again.
class Application : public QObject
{
    Q_OBJECT

public:
    enum class LifeCycleEvent { DidEnterBackground, WillEnterForeground, WillTerminate };
    enum class State { Active, Background, Terminating };

    static Application &shared();

    // Made on first use, sized to Screen::main().
    Window *keyWindow();
    // The application owns the root screen; a previous root is let go.
    void setRootViewController(ViewController *controller);
    ViewController *rootViewController() const;
    // Resizes the window after a change of Screen::main().
    void applyScreenSize();

    State state() const { return m_state; }
    bool isIdleTimerDisabled() const { return m_idleTimerDisabled; }
    void setIdleTimerDisabled(bool disabled);

    // Runs the termination signal once (window closed, a terminating signal, --exit-after).
    void terminate();
    // Test hook: delivers a life-cycle event as the window would.
    void sendLifeCycleEvent(LifeCycleEvent event);

    // Lets the window and root screen go and returns to the active state (tests, exit).
    void resetForTests();

Q_SIGNALS:
    void didEnterBackground();
    void willEnterForeground();
    void willTerminate();
    void idleTimerDisabledChanged(bool disabled);

private:
    Application();
    void handleVisibility(QWindow::Visibility visibility);

    QPointer<Window> m_window;
    QPointer<QObject> m_root; // a ViewController
    State m_state = State::Active;
    bool m_idleTimerDisabled = false;
};

} // namespace pt
