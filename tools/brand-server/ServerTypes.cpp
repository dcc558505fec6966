/*
 * Gives ReplyGate its open-once wait, gives requests linear lookups over their headers and query
 * parameters, and builds replies as compact JSON inside the {"result": ...} envelope.
 */
#include "tools/brand-server/ServerTypes.h"

#include <QJsonDocument>

namespace pt::brandserver {

void ReplyGate::open()
{
    {
        // m_open changes under the mutex, so a waiter that tests the predicate under the same
        // mutex cannot miss the change. The notification is sent after the lock is released.
        std::lock_guard lock(m_mutex);
        m_open = true;
    }
    m_opened.notify_all();
}

void ReplyGate::wait()
{
    std::unique_lock lock(m_mutex);
    // The predicate returns at once if the gate is already open and absorbs spurious wakeups.
    // Nothing sets m_open back to false, so an opened gate stays open.
    m_opened.wait(lock, [this] { return m_open; });
}

QByteArray ServerRequest::header(const QByteArray &name) const
{
    // With repeated headers of the same name, the first in the order received wins.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool ServerRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString ServerRequest::param(const QString &name) const
{
    // Unlike header names, parameter names compare with case, and the first of repeated parameters
    // wins.
    for (const auto &[key, value] : params) {
        if (key == name)
            return value;
    }
    return {};
}

QJsonObject ServerRequest::jsonBody() const
{
    // A body that is not JSON, or is a JSON array, gives an empty object.
    return QJsonDocument::fromJson(body).object();
}

ServerReply ServerReply::json(const QJsonObject &object, int status)
{
    ServerReply reply;
    reply.status = status;
    reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return reply;
}

ServerReply ServerReply::failure()
{
    return json(QJsonObject{{QStringLiteral("result"), false}});
}

ServerReply ServerReply::success(const QString &key, const QJsonValue &payload)
{
    QJsonObject object{{QStringLiteral("result"), true}};
    // An empty key leaves just {"result": true}, whatever payload was passed.
    if (!key.isEmpty())
        object.insert(key, payload);
    return json(object);
}

} // namespace pt::brandserver
