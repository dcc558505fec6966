#include "Platform/Media/ScreenSaverInhibitor.h"

#include "Platform/Media/MediaLogging.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace pt {

ScreenSaverInhibitor::ScreenSaverInhibitor(QString applicationName, QString reason, QObject *parent)
    : QObject(parent), m_applicationName(std::move(applicationName)), m_reason(std::move(reason))
{
}

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    // The desktop also drops an inhibition when our connection closes; say so anyway.
    if (m_cookie)
        sendUnInhibit(*m_cookie);
}

void ScreenSaverInhibitor::setInhibited(bool inhibited)
{
    m_wanted = inhibited;
    sync();
}

void ScreenSaverInhibitor::sync()
{
    if (m_callPending)
        return; // the answer runs sync() again
    if (!m_wanted) {
        if (m_cookie)
            release();
        return;
    }
    if (m_cookie)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(ServiceName, ObjectPath, Interface,
                                                       QStringLiteral("Inhibit"));
    call << m_applicationName << m_reason;
    m_callPending = true;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            &ScreenSaverInhibitor::inhibitAnswered);
}

void ScreenSaverInhibitor::inhibitAnswered(QDBusPendingCallWatcher *watcher)
{
    watcher->deleteLater();
    m_callPending = false;
    const QDBusPendingReply<uint> reply = *watcher;
    if (reply.isError()) {
        // No screensaver service on this desktop: there is nothing to hold off. Tried again
        // the next time the screen has to stay on.
        qCInfo(lcMedia) << "The screensaver cannot be held off:" << reply.error().name();
        return;
    }
    m_cookie = reply.value();
    Q_EMIT inhibitedChanged(true);
    sync(); // released again if no longer wanted
}

void ScreenSaverInhibitor::release()
{
    sendUnInhibit(*m_cookie);
    m_cookie.reset();
    Q_EMIT inhibitedChanged(false);
}

void ScreenSaverInhibitor::sendUnInhibit(uint cookie)
{
    QDBusMessage call = QDBusMessage::createMethodCall(ServiceName, ObjectPath, Interface,
                                                       QStringLiteral("UnInhibit"));
    call << cookie;
    QDBusConnection::sessionBus().asyncCall(call);
}

} // namespace pt
