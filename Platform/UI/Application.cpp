#include "Platform/UI/Application.h"

#include "Platform/UI/Screen.h"
#include "Platform/UI/ViewController.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace pt {

namespace {
const char *const kFullSizeLayer = "ptFullSizeLayer";
}

Window::Window(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("window"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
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
    const auto layers = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : layers) {
        if (child->property(kFullSizeLayer).toBool())
            child->setGeometry(rect());
    }
}

void Window::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_watchingVisibility && windowHandle()) {
        m_watchingVisibility = true;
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
        m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        applyScreenSize();
        connect(m_window, &Window::visibilityChanged, this, &Application::handleVisibility);
        connect(m_window, &Window::closeRequested, this, &Application::terminate);
    }
    return m_window;
}

void Application::applyScreenSize()
{
    if (!m_window)
        return;
    const QSize size = Screen::main().size().toSize();
    m_window->setFixedSize(size);
}

ViewController *Application::rootViewController() const
{
    return static_cast<ViewController *>(m_root.data());
}

void Application::setRootViewController(ViewController *controller)
{
    if (controller == rootViewController())
        return;
    Window *window = keyWindow();
    const bool visible = window->isVisible();
    if (ViewController *old = rootViewController()) {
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
    controller->setParent(this);
    QWidget *rootView = controller->view();
    window->addFullSizeLayer(rootView);
    rootView->lower(); // presented screens and overlays stay above
    if (visible) {
        controller->beginAppearanceTransition(true, false);
        controller->endAppearanceTransition();
    }
}

void Application::handleVisibility(QWindow::Visibility visibility)
{
    const bool hidden = visibility == QWindow::Hidden || visibility == QWindow::Minimized;
    if (hidden && m_state == State::Active) {
        sendLifeCycleEvent(LifeCycleEvent::DidEnterBackground);
    } else if (!hidden && m_state == State::Background) {
        sendLifeCycleEvent(LifeCycleEvent::WillEnterForeground);
    }
    ViewController *root = rootViewController();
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
    if (m_state == State::Terminating)
        return; // nothing follows termination
    switch (event) {
    case LifeCycleEvent::DidEnterBackground:
        if (m_state == State::Background)
            return;
        m_state = State::Background;
        Q_EMIT didEnterBackground();
        break;
    case LifeCycleEvent::WillEnterForeground:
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
    if (m_root) {
        m_root->setParent(nullptr);
        delete m_root.data();
    }
    delete m_window.data();
    m_state = State::Active;
    m_idleTimerDisabled = false;
}

} // namespace pt
