#pragma once

#include "Platform/Media/RemoteCommand.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace pt {

// Where remote-control events enter the application, whatever sends them (the desktop's
// player controls, the keyboard's media keys). As on a phone, they reach the first responder
// only once the application has begun receiving them. Main thread only.
class RemoteControlCenter : public QObject
{
    Q_OBJECT

public:
    using Responder = std::function<void(const RemoteControlEvent &)>;

    static RemoteControlCenter &shared();

    void beginReceivingRemoteControlEvents() { m_receiving = true; }
    void endReceivingRemoteControlEvents() { m_receiving = false; }
    bool isReceivingRemoteControlEvents() const { return m_receiving; }

    // The responder is dropped with its owner.
    void setFirstResponder(QObject *owner, Responder responder);
    void resignFirstResponder(QObject *owner);

    // Hands the event to the first responder; false when nobody receives it.
    bool send(const RemoteControlEvent &event);

    // Test hook: nobody receives, no responder.
    void reset();

private:
    RemoteControlCenter() = default;

    bool m_receiving = false;
    QPointer<QObject> m_owner;
    Responder m_responder;
};

} // namespace pt
