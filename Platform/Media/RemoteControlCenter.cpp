/*
 * Routes remote-control events to one responder at a time, only while receiving is on.
 */
#include "Platform/Media/RemoteControlCenter.h"

namespace pt {

RemoteControlCenter &RemoteControlCenter::shared()
{
    static RemoteControlCenter center;
    return center;
}

void RemoteControlCenter::setFirstResponder(QObject *owner, Responder responder)
{
    m_owner = owner;
    m_responder = owner ? std::move(responder) : Responder();
}

void RemoteControlCenter::resignFirstResponder(QObject *owner)
{
    // Only the current owner can resign, so a stale owner cannot clear a newer responder.
    if (m_owner == owner)
        setFirstResponder(nullptr, {});
}

bool RemoteControlCenter::send(const RemoteControlEvent &event)
{
    // m_owner is a QPointer, so a destroyed owner reads as null and the event is refused.
    if (!m_receiving || !m_owner || !m_responder)
        return false;
    m_responder(event);
    return true;
}

void RemoteControlCenter::reset()
{
    m_receiving = false;
    setFirstResponder(nullptr, {});
}

} // namespace pt
