#pragma once

#include <QObject>
#include <QString>
#include <optional>

class QDBusPendingCallWatcher;

namespace pt {

// Keeps the desktop's screensaver and screen blanking off while asked to, through the
// freedesktop ScreenSaver interface on the session bus. Without a session bus or without
// that service nothing happens. Calls are asynchronous; the main thread never waits.
class ScreenSaverInhibitor : public QObject
{
    Q_OBJECT

public:
    static inline const QString ServiceName = QStringLiteral("org.freedesktop.ScreenSaver");
    static inline const QString ObjectPath = QStringLiteral("/org/freedesktop/ScreenSaver");
    static inline const QString Interface = QStringLiteral("org.freedesktop.ScreenSaver");

    // The application's name and why the screen stays on, as the desktop lists them.
    ScreenSaverInhibitor(QString applicationName, QString reason, QObject *parent = nullptr);
    ~ScreenSaverInhibitor() override;

    void setInhibited(bool inhibited);
    bool wantsInhibition() const { return m_wanted; }
    // Whether the desktop has granted the inhibition (a cookie is held).
    bool isInhibited() const { return m_cookie.has_value(); }

Q_SIGNALS:
    // The desktop granted or released the inhibition.
    void inhibitedChanged(bool inhibited);

private:
    // Brings the desktop's side in line with what is wanted, one call at a time.
    void sync();
    void inhibitAnswered(QDBusPendingCallWatcher *watcher);
    void release();
    static void sendUnInhibit(uint cookie);

    QString m_applicationName;
    QString m_reason;
    bool m_wanted = false;
    bool m_callPending = false;
    std::optional<uint> m_cookie;
};

} // namespace pt
