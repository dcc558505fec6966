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
    ~Window() override;

    // Adds a child that always covers the whole window, above everything so far.
    void addFullSizeLayer(QWidget *layer);

Q_SIGNALS:
    void visibilityChanged(QWindow::Visibility visibility);
    void closeRequested();
    // Around each new size: before the full-size layers take it, and after.
    void sizeWillChange(const QSize &size);
    void sizeDidChange(const QSize &size);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The native window's visibility reports, forwarded as this window's signal. Cut before
    // destruction: the native window goes last and reports itself hidden when this object is
    // no longer a Window.
    QMetaObject::Connection m_visibilityForwarding;
};

// The application object: the key window with its root screen, the life cycle and the
// interface orientation.
// The application enters the background when its window is minimised or hidden (not on
// focus loss) and returns when the window is shown again.
// The phone turns when the window becomes wider than tall (or taller than wide again), and
// on Ctrl+R, which swaps the phone's width and height; either only when the screen on top
// allows the new orientation. The shown screens then receive the size transition and the
// rotation calls.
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
    // Resizes the window after a change of Screen::main(); a change of shape is a rotation.
    void applyScreenSize();

    // One of the Orientation values: the phone's shape at start, then what rotations made it.
    int interfaceOrientation() const;
    // The mask of the screen on top: the root screen's, or that of the screen presented over
    // everything else.
    int supportedInterfaceOrientations() const;
    // Turns the phone a quarter (Ctrl+R); false when the screen on top does not allow it.
    bool rotate();
    // Turns the phone back when the screen now on top does not allow the orientation it is
    // in (a portrait screen under a video that was turned to landscape, once the video goes).
    void turnToSupportedOrientation();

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
    void interfaceOrientationChanged(int orientation);

private:
    Application();
    void handleVisibility(QWindow::Visibility visibility);
    // Takes the window to the size, as a rotation when its shape changes; a rotation the screen
    // on top does not allow leaves window and phone as they were.
    void transitionToSize(const QSize &size);
    void resizeWindow(const QSize &size);

    QPointer<Window> m_window;
    QSize m_windowSize; // the size the screens were last told about
    int m_orientation = 0;
    bool m_resizingWindow = false;
    QPointer<QObject> m_root; // a ViewController
    State m_state = State::Active;
    bool m_idleTimerDisabled = false;
};

} // namespace pt
