#pragma once

#include "EssentialsRecords/EssentialsTestBundle.h"
#include "EssentialsRecords/EssentialsTestDatabase.h"
#include "Platform/Core/Iso8601.h"
#include "Platform/Core/Logging.h"
#include "Platform/Core/MemoryWarning.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Storage/RecordNotifications.h"
#include "Services/Playlist/PlaylistCache.h"
#include "Templates/Essentials/Sync/EssentialsSyncService.h"
#include "tools/brand-server/BrandServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QTimeZone>
#include <mutex>

// What the sync tests share: a fresh database, a bundle pointing at the in-process fake server,
// a sync engine of their own, and the catalogue the server pages through.
namespace synctest {

inline QDateTime day(int n, int seconds = 0)
{
    return QDateTime(QDate(2015, 1, 1), QTime(8, 0), QTimeZone::utc()).addDays(n).addSecs(seconds);
}

inline QString iso(const QDateTime &date)
{
    return pt::Iso8601::format(date);
}

// A class as the catalogue holds it; the list calls answer its summary fields.
inline QJsonObject classJson(int id, const QDateTime &released, const QDateTime &updated)
{
    return QJsonObject{{"id", id},
                       {"name", QStringLiteral("Class %1").arg(id)},
                       {"release_date", iso(released)},
                       {"created_at", iso(released)},
                       {"updated_at", iso(updated)},
                       {"program_id", 11}};
}

// Classes 1..count, released and updated one day apart (class n on day n).
inline QJsonArray catalogue(int count)
{
    QJsonArray classes;
    for (int id = 1; id <= count; ++id)
        classes.append(classJson(id, day(id), day(id, 3600)));
    return classes;
}

inline QByteArray classesBody(const QJsonArray &summaries)
{
    const QJsonObject envelope{{"result", true}, {"response", QJsonObject{{"classes", summaries}}}};
    return QJsonDocument(envelope).toJson(QJsonDocument::Compact);
}

// Every line the logging facility writes, from any thread.
class LogCapture
{
public:
    LogCapture()
    {
        pt::Logging::setCapture([this](QtMsgType, const QString &line) {
            std::lock_guard lock(m_mutex);
            m_lines.append(line);
        });
    }
    ~LogCapture() { pt::Logging::setCapture({}); }

    QStringList lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    // The lines that contain the text, in order.
    QStringList matching(const QString &text) const { return lines().filter(text); }

private:
    mutable std::mutex m_mutex; // guards m_lines; written by every logging thread
    QStringList m_lines;
};

// The records of each change notice of one record class, in the order they were posted.
class NoticeRecorder
{
public:
    NoticeRecorder(const QString &notice, const QString &recordClass)
    {
        m_observer = pt::NotificationCenter::defaultCenter().addObserver(
            notice,
            [this](const pt::Notification &notification) {
                QStringList identifiers;
                for (const auto &record : pt::RecordNotices::instances(notification))
                    identifiers.append(record->primaryKeyValue().toString());
                m_notices.append(identifiers);
            },
            recordClass);
    }
    const QList<QStringList> &notices() const { return m_notices; }
    QStringList allIdentifiers() const
    {
        QStringList all;
        for (const auto &notice : m_notices)
            all += notice;
        return all;
    }

private:
    QList<QStringList> m_notices;
    pt::NotificationObserver m_observer;
};

// The summary-list requests the server saw, in order, as "newer <time> <limit>",
// "older <time> <limit>" or "archived" (limit "-" when none was sent).
inline QStringList listRequests(const pt::brandserver::BrandServer &server)
{
    QStringList seen;
    for (const auto &request : server.requests()) {
        if (request.path == QLatin1String("/essentials/classes/archived")) {
            seen.append(QStringLiteral("archived"));
        } else if (request.path == QLatin1String("/essentials/classes")) {
            bool limited = false;
            for (const auto &[name, value] : request.params)
                limited = limited || name == QLatin1String("limit");
            seen.append(QStringLiteral("%1 %2 %3")
                            .arg(request.param("order"), request.param("offset_time"),
                                 limited ? request.param("limit") : QStringLiteral("-")));
        }
    }
    return seen;
}

// Waits until every pass queued so far has ended.
inline bool waitForPasses()
{
    return pt::test::waitForSettled(EssentialsSyncService::afterQueuedPasses(), 30000);
}

inline bool waitFor(const pt::Promise<void> &promise)
{
    return pt::test::waitForSettled(promise, 30000);
}

// A fresh store, server catalogue and engine for each test function.
class SyncFixture
{
public:
    // With `diskBytes`, the database lives on a small disk of its own (see DiskFaults.h).
    explicit SyncFixture(pt::brandserver::BrandServer &server, const QJsonObject &settings = {},
                         std::optional<qint64> diskBytes = {})
        : m_server(server)
    {
        // The repositories live for the process; a fresh database must not meet old entries.
        pt::MemoryPressure::purgeAll();
        PlaylistCache::shared().clear();
        if (diskBytes)
            m_db.emplace(*diskBytes);
        else
            m_db.emplace();
        m_bundle.emplace(settings, server.port());
        server.clearRequests();
        server.clearScripts();
        setCatalogue({});
    }
    ~SyncFixture()
    {
        waitForPasses();
        engine.reset();
        m_bundle.reset();
        m_db.reset();
    }

    bool isOpen() const { return m_db && m_db->isOpen(); }
    pt::test::SmallDisk *disk() const { return m_db ? m_db->disk() : nullptr; }

    void setCatalogue(const QJsonArray &classes, const QJsonArray &archived = {})
    {
        m_server.fixtures().set("essentials",
                                QJsonObject{{"classes", classes}, {"archived", archived}});
    }

    EssentialsSyncService &startEngine(EssentialsSyncService::Options options = {})
    {
        engine.emplace(std::move(options));
        engine->setUp();
        return *engine;
    }

    void setSettings(const QJsonObject &settings) { m_bundle->setSettings(settings); }

    std::optional<EssentialsSyncService> engine;

private:
    pt::brandserver::BrandServer &m_server;
    std::optional<EssentialsTestDatabase> m_db;
    std::optional<EssentialsTestBundle> m_bundle;
};

} // namespace synctest
