#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace pt {

// Calls `shown` once, in the turn of the event loop after the window's first frame. A widget
// window paints and flushes its whole backing store while its native window handles the
// first expose event that finds it exposed; a call queued from there runs once that frame is
// on screen. Header-only and Qt-only, so that a bare Qt program can wait the same way.
// Call after show(); `shown` is dropped with the window.
inline void whenFirstFrameShown(QWidget *window, std::function<void()> shown)
{
    class Watcher final : public QObject
    {
    public:
        Watcher(QWindow *handle, std::function<void()> shown)
            : QObject(handle), m_handle(handle), m_shown(std::move(shown))
        {
            handle->installEventFilter(this);
        }

        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (watched == m_handle && event->type() == QEvent::Expose && m_handle->isExposed() &&
                !m_queued) {
                m_queued = true;
                m_handle->removeEventFilter(this);
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        const std::function<void()> shown = std::move(m_shown);
                        deleteLater();
                        shown();
                    },
                    Qt::QueuedConnection);
            }
            return false;
        }

    private:
        QWindow *m_handle;
        std::function<void()> m_shown;
        bool m_queued = false;
    };

    if (!window || !shown)
        return;
    window->winId(); // the native window exists from here on
    QWindow *handle = window->windowHandle();
    if (handle->isExposed()) {
        // Exposed already: paint and flush now, then call back as for a first expose.
        window->repaint();
        QMetaObject::invokeMethod(window, std::move(shown), Qt::QueuedConnection);
        return;
    }
    new Watcher(handle, std::move(shown));
}

} // namespace pt
