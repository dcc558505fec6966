/*
 * Window keeps its full-size layers at its own rect and forwards native visibility reports.
 * Application lazily builds that window, owns the root view controller, turns window visibility
 * into background and foreground life-cycle signals, and treats size changes as rotations gated by
 * the top screen's orientation mask. Ctrl+R and window-system resizes both go through
 * transitionToSize. resizeWindow sets m_resizingWindow so that its own setFixedSize does not come
 * back in through sizeWillChange.
 */
#include "Platform/UI/Application.h"

#include "Platform/UI/Orientation.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/ViewController.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QShortcut>
#include <QTimer>
#include <utility>

namespace pt {

namespace {

// A dynamic property marking the children that resizeEvent keeps at the full window size; unmarked
// children keep their geometry.
const char *const kFullSizeLayer = "ptFullSizeLayer";
constexpr double kRotationSeconds = 0.3;

// The orientation of the wanted shape that the mask allows (the usual side first), or
// Unknown when it allows neither.
int allowedOrientation(bool landscape, int mask)
{
    // For example, landscape with a mask allowing only LandscapeLeft gives LandscapeLeft; portrait
    // with a mask allowing only landscapes gives Unknown.
    const int preferred = landscape ? Orientation::LandscapeRight : Orientation::Portrait;
    const int other = landscape ? Orientation::LandscapeLeft : Orientation::PortraitUpsideDown;
    for (int orientation : {preferred, other}) {
        if (mask & Orientation::maskOf(orientation))
            return orientation;
    }
    return Orientation::Unknown;
}

} // namespace

Window::Window(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
}

Window::~Window()
{
    disconnect(m_visibilityForwarding);
}

void Window::addFullSizeLayer(QWidget *layer)
{
    if (!layer)
        return;
    layer->setParent(this);
    layer->setProperty(kFullSizeLayer, true);
    layer->setGeometry(rect());
    layer->raise();
    layer->show();
}

void Window::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Sent before the layers resize, so Application can take the size as a transition, or undo it,
    // before the layers change.
    Q_EMIT sizeWillChange(event->size());
    const auto layers = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : layers) {
        if (child->property(kFullSizeLayer).toBool())
            child->setGeometry(rect());
    }
    Q_EMIT sizeDidChange(event->size());
}

void Window::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Connected only once, on the first show with a native window, because windowHandle() can be
    // null before that.
    if (!m_visibilityForwarding && windowHandle()) {
        m_visibilityForwarding =
            connect(windowHandle(), &QWindow::visibilityChanged, this, &Window::visibilityChanged);
    }
    // The native window may not report itself visible yet while the widget shows.
    Q_EMIT visibilityChanged(isMinimized() ? QWindow::Minimized : QWindow::Windowed);
}

void Window::closeEvent(QCloseEvent *event)
{
    Q_EMIT closeRequested();
    QWidget::closeEvent(event);
}

Application &Application::shared()
{
    static Application application;
    return application;
}

Application::Application()
{
    // The singleton outlives QApplication; its widgets must go while widgets still can.
    qAddPostRoutine([] { Application::shared().resetForTests(); });
}

Window *Application::keyWindow()
{
    if (!m_window) {
        m_window = new Window;
        // With delete-on-close off, closing sends closeRequested and terminate without destroying
        // the window.
        m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        m_windowSize = Screen::main().size().toSize();
        m_orientation = Orientation::forShape(Screen::main().size());
        // The size equals m_windowSize and the sizeWillChange handler is not connected yet, so the
        // first sizing is no transition.
        resizeWindow(m_windowSize);
        connect(m_window, &Window::visibilityChanged, this, &Application::handleVisibility);
        connect(m_window, &Window::closeRequested, this, &Application::terminate);
        // A size the window system gives the window is taken like a change of the phone.
        connect(m_window, &Window::sizeWillChange, this, [this](const QSize &size) {
            if (!m_resizingWindow)
                transitionToSize(size);
        });
        // The application-wide context makes Ctrl+R work whichever window has focus.
        auto *rotation = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), m_window);
        rotation->setContext(Qt::ApplicationShortcut);
        connect(rotation, &QShortcut::activated, this, &Application::rotate);
    }
    return m_window;
}

void Application::applyScreenSize()
{
    if (m_window)
        transitionToSize(Screen::main().size().toSize());
}

int Application::interfaceOrientation() const
{
    // Before the window exists, the orientation is derived from the screen's shape on every call.
    return m_window ? m_orientation : Orientation::forShape(Screen::main().size());
}

int Application::supportedInterfaceOrientations() const
{
    ViewController *top = rootViewController();
    while (top && top->presentedViewController())
        top = top->presentedViewController();
    // With no root screen, every orientation except portrait upside down is allowed.
    return top ? top->supportedInterfaceOrientations()
               : Orientation::maskOf(Orientation::Portrait) |
                     Orientation::maskOf(Orientation::LandscapeRight) |
                     Orientation::maskOf(Orientation::LandscapeLeft);
}

bool Application::rotate()
{
    keyWindow();
    // For example, 390×844 turns to 844×390, a landscape shape; a square size transposes to itself
    // and is refused.
    const QSize turned = m_windowSize.transposed();
    const bool landscape = turned.width() > turned.height();
    if (turned == m_windowSize ||
        allowedOrientation(landscape, supportedInterfaceOrientations()) == Orientation::Unknown)
        return false;
    transitionToSize(turned);
    return true;
}

void Application::turnToSupportedOrientation()
{
    // Nothing happens without a window or when the current orientation is already allowed.
    if (!m_window || (supportedInterfaceOrientations() & Orientation::maskOf(m_orientation)))
        return;
    rotate();
}

void Application::transitionToSize(const QSize &size)
{
    if (!m_window || size.isEmpty() || size == m_windowSize)
        return;
    const int from = m_orientation;
    int to = from;
    const bool landscape = size.width() > size.height();
    // Only a change between wider and taller is a rotation; a square size or the same shape just
    // resizes, with viewWillTransitionToSize as the only callback.
    if (size.width() != size.height() && landscape != Orientation::isLandscape(from)) {
        to = allowedOrientation(landscape, supportedInterfaceOrientations());
        if (to == Orientation::Unknown) {
            // The screen on top keeps its orientation: the phone does not turn. A size the
            // window system imposed is undone once its resize has been handled.
            Screen::main().setSize(m_windowSize);
            // Deferred because this runs inside the window's resize handling; the fixed size then
            // snaps the window back.
            QTimer::singleShot(0, this, [this] { resizeWindow(m_windowSize); });
            return;
        }
    }
    // Screens are gathered as QPointers before any callback, so one deleted by an earlier callback
    // is skipped.
    QList<QPointer<ViewController>> screens;
    if (ViewController *root = rootViewController())
        root->forEachShownScreen([&screens](ViewController *screen) { screens.append(screen); });
    for (const auto &screen : std::as_const(screens)) {
        if (screen)
            screen->viewWillTransitionToSize(QSizeF(size));
    }
    if (to != from) {
        for (const auto &screen : std::as_const(screens)) {
            if (screen)
                screen->willRotateToInterfaceOrientationDuration(to, kRotationSeconds);
        }
    }
    // Updated before the resize, so the rotation callbacks and any later size report see the new
    // size and orientation.
    m_orientation = to;
    m_windowSize = size;
    Screen::main().setSize(size);
    resizeWindow(size);
    if (to == from)
        return;
    for (const auto &screen : std::as_const(screens)) {
        if (screen)
            screen->didRotateFromInterfaceOrientation(from);
    }
    Q_EMIT interfaceOrientationChanged(to);
}

void Application::resizeWindow(const QSize &size)
{
    // Skipped when the fixed size already matches.
    if (!m_window || (m_window->minimumSize() == size && m_window->maximumSize() == size &&
                      m_window->size() == size))
        return;
    // The exchange restores the flag's previous value, so a nested call leaves it as it found it.
    const bool resizing = std::exchange(m_resizingWindow, true);
    m_window->setFixedSize(size);
    m_resizingWindow = resizing;
}

ViewController *Application::rootViewController() const
{
    // m_root is only set through setRootViewController, so the cast holds.
    return static_cast<ViewController *>(m_root.data());
}

void Application::setRootViewController(ViewController *controller)
{
    if (controller == rootViewController())
        return;
    Window *window = keyWindow();
    const bool visible = window->isVisible();
    if (ViewController *old = rootViewController()) {
        // The old root gets a disappearance only while the window is visible; deleteLater defers
        // its deletion to the event loop.
        if (visible) {
            old->beginAppearanceTransition(false, false);
            old->endAppearanceTransition();
        }
        if (old->isViewLoaded())
            old->view()->hide();
        old->deleteLater();
    }
    m_root = controller;
    if (!controller)
        return;
    // Parented to the Application, which now owns it.
    controller->setParent(this);
    QWidget *rootView = controller->view();
    window->addFullSizeLayer(rootView);
    // addFullSizeLayer raised the view; lowering it puts it under everything already in the
    // window.
    rootView->lower(); // presented screens and overlays stay above
    if (visible) {
        controller->beginAppearanceTransition(true, false);
        controller->endAppearanceTransition();
    }
}

void Application::handleVisibility(QWindow::Visibility visibility)
{
    // Windows that go away while the process quits are no trip to the background.
    if (QCoreApplication::closingDown())
        return;
    const bool hidden = visibility == QWindow::Hidden || visibility == QWindow::Minimized;
    // Only Active to Background and Background to Active are sent; other combinations change
    // nothing.
    if (hidden && m_state == State::Active) {
        sendLifeCycleEvent(LifeCycleEvent::DidEnterBackground);
    } else if (!hidden && m_state == State::Background) {
        sendLifeCycleEvent(LifeCycleEvent::WillEnterForeground);
    }
    ViewController *root = rootViewController();
    // The root is not visible while the window shows, so this showing counts as its appearance.
    if (!hidden && root && !root->isVisible()) {
        // The first showing of the window is the root screen's appearance.
        root->beginAppearanceTransition(true, false);
        root->endAppearanceTransition();
    }
}

void Application::setIdleTimerDisabled(bool disabled)
{
    if (m_idleTimerDisabled == disabled)
        return;
    m_idleTimerDisabled = disabled;
    Q_EMIT idleTimerDisabledChanged(disabled);
}

void Application::terminate()
{
    sendLifeCycleEvent(LifeCycleEvent::WillTerminate);
}

void Application::sendLifeCycleEvent(LifeCycleEvent event)
{
    // Once Terminating, every event is ignored, so willTerminate is sent at most once.
    if (m_state == State::Terminating)
        return; // nothing follows termination
    switch (event) {
    case LifeCycleEvent::DidEnterBackground:
        // A repeated background report is dropped.
        if (m_state == State::Background)
            return;
        m_state = State::Background;
        Q_EMIT didEnterBackground();
        break;
    case LifeCycleEvent::WillEnterForeground:
        // Only a backgrounded application can come to the foreground.
        if (m_state != State::Background)
            return;
        m_state = State::Active;
        Q_EMIT willEnterForeground();
        break;
    case LifeCycleEvent::WillTerminate:
        m_state = State::Terminating;
        Q_EMIT willTerminate();
        break;
    }
}

void Application::resetForTests()
{
    // The window's going is not a visibility change the life cycle should see.
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    if (m_root) {
        m_root->setParent(nullptr);
        // The root is deleted at once, not on the event loop.
        delete m_root.data();
    }
    delete m_window.data();
    m_state = State::Active;
    m_idleTimerDisabled = false;
}

} // namespace pt
