/*
 * Tests that saving class summaries prefetches their artwork. Record notices from each save become
 * tasks on the shared EssentialsService's SQLite-backed fetch queue, and a local BrandServer
 * records every download. One test database, one server and one bundle serve the whole run, and
 * init only clears the server log and resets reachability. So queue rows and image cache entries
 * outlive each test, and each test uses its own URLs. Some tests build private EssentialsService
 * and ImageLoader instances over temporary directories to exercise retries across a restart and a
 * task with no URL.
 */
#include "App/SharedData.h"
#include "EssentialsRecords/EssentialsTestBundle.h"
#include "EssentialsRecords/EssentialsTestDatabase.h"
#include "Platform/Core/AppPaths.h"
#include "Platform/Net/ImageLoader/ImageLoader.h"
#include "Platform/Storage/RecordNotifications.h"
#include "Templates/Essentials/Services/EssentialsClassSummaryService.h"
#include "Templates/Essentials/Services/EssentialsService.h"
#include "tools/brand-server/BrandServer.h"

#include <QScopeGuard>
#include <QTest>
#include <QTimeZone>
#include <sqlite3.h>

using pt::brandserver::BrandServer;
using namespace std::chrono_literals;

namespace {

// Stored under SharedData's reachability key by setReachability; init restores kWifi before every
// test.
constexpr int kWifi = 1;
constexpr int kCellular = 2;

// An unsaved summary with fixed dates and program identifier; only the identifier, the title
// derived from it, and the artwork URL vary.
EssentialsClassSummaryPtr summary(const QString &id, const QUrl &artwork)
{
    const QDateTime date(QDate(2015, 3, 1), QTime(8, 0), QTimeZone::utc());
    auto record = pt::RecordStore::make<EssentialsClassSummary>();
    record->setIdentifier(id);
    record->setTitle(QStringLiteral("Class ") + id);
    record->setProgramIdentifier(QStringLiteral("11"));
    record->setReleaseDate(date);
    record->setServerCreatedAt(date);
    record->setServerUpdatedAt(date);
    record->setArtworkURL(artwork);
    return record;
}

void setReachability(int status)
{
    SharedData::shared().setValue(SharedData::ReachabilityKey, status);
}

} // namespace

class TestEssentialsArtwork : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // One data home for the whole run: the shared prefetcher keeps its queue file there.
        m_db.emplace();
        QVERIFY(m_db->isOpen());
        QVERIFY(m_server.start());
        m_bundle.emplace(QJsonObject{}, m_server.port());
        EssentialsClassSummaryService::shared();
    }
    void cleanupTestCase()
    {
        // Torn down in reverse order of construction: bundle before database.
        m_bundle.reset();
        m_db.reset();
    }
    void init()
    {
        // Only the server's request log is cleared here, so each test's request counts start at
        // zero.
        m_server.clearRequests();
        setReachability(kWifi);
    }

    void insertedAndUpdatedSummariesPrefetchOncePerUrl_data()
    {
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<bool>("prefetch");
        QTest::newRow("setting absent") << QJsonObject{} << false;
        QTest::newRow("setting false still prefetches")
            << QJsonObject{{"sync_prefetch_artwork", false}} << true;
        QTest::newRow("setting true") << QJsonObject{{"sync_prefetch_artwork", true}} << true;
    }
    void insertedAndUpdatedSummariesPrefetchOncePerUrl()
    {
        QFETCH(QJsonObject, settings);
        QFETCH(bool, prefetch);
        m_bundle->setSettings(settings);
        // The second word of the data tag, e.g. "setting false still prefetches" gives "false". It
        // keeps record identifiers and URLs distinct between rows.
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).section(' ', 1, 1);
        const QString shared = QStringLiteral("/artwork/shared-%1.png").arg(tag);
        const QString own = QStringLiteral("/artwork/own-%1.png").arg(tag);
        const QString changed = QStringLiteral("/artwork/changed-%1.png").arg(tag);

        auto &summaries = EssentialsClassSummaryService::shared();
        {
            // The batch groups the notices of three saves; two summaries share one URL, so that
            // URL must be fetched once.
            pt::RecordNotificationBatch batch;
            summaries.saveSummary(summary(tag + "1", m_server.url(shared)));
            summaries.saveSummary(summary(tag + "2", m_server.url(shared)));
            summaries.saveSummary(summary(tag + "3", m_server.url(own)));
        }

        if (!prefetch) {
            summaries.saveSummary(summary(tag + "3", m_server.url(changed))); // an update
            pt::test::spin(200); // the notices arrive; nothing may be queued or fetched
            QCOMPARE(EssentialsService::shared().artworkFetchQueue().count(), 0);
            QCOMPARE(m_server.requests().size(), 0);
            return;
        }
        QTRY_COMPARE(m_server.requests(own).size(), 1);
        QTRY_COMPARE(m_server.requests(shared).size(), 1);
        // The notice carries the live record, so the update waits until the insert was seen.
        summaries.saveSummary(summary(tag + "3", m_server.url(changed)));
        QTRY_COMPARE(m_server.requests(changed).size(), 1);
        QTRY_COMPARE(EssentialsService::shared().artworkFetchQueue().count(), 0);
        // A short extra spin after the queue drains gives a late duplicate of the shared URL time
        // to show up as a second request.
        pt::test::spin(100);
        QCOMPARE(m_server.requests(shared).size(), 1);
    }

    // A page of summaries has its artwork queued by the notices of its save, on the main
    // thread. While the queue's file is slow to take a write (another connection holds its
    // write lock, as a busy disk would), that thread must not wait for it: the URLs count as
    // queued at once and their rows go in once the file is free. A main thread that waited
    // would wait out SQLite's busy time once per URL, and lose the tasks besides.
    void aPageQueuesItsArtworkWithoutWaitingForTheFile()
    {
        m_bundle->setSettings({{"sync_prefetch_artwork", true}});
        auto &queue = EssentialsService::shared().artworkFetchQueue();
        const QString file =
            pt::AppPaths::documents() + QLatin1Char('/') + EssentialsService::TaskQueueFileName;
        // A second SQLite connection to the same queue file; BEGIN IMMEDIATE takes its write lock,
        // and the scope guard closes the connection on every exit.
        sqlite3 *locker = nullptr;
        QCOMPARE(sqlite3_open(file.toUtf8().constData(), &locker), SQLITE_OK);
        const auto closeLocker = qScopeGuard([locker] { sqlite3_close(locker); });
        QCOMPARE(sqlite3_exec(locker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

        QStringList paths;
        {
            pt::RecordNotificationBatch page;
            for (int i = 0; i < 3; ++i) {
                paths.append(QStringLiteral("/artwork/locked-%1.png").arg(i));
                EssentialsClassSummaryService::shared().saveSummary(
                    summary(QStringLiteral("locked%1").arg(i), m_server.url(paths.last())));
            }
        }
        // Waiting for the last URL, then checking all three while the lock is still held, shows
        // the tasks count as queued before their rows are written.
        QTRY_VERIFY(queue.hasTaskNamed(m_server.url(paths.last()).toString()));
        for (const QString &path : paths)
            QVERIFY2(queue.hasTaskNamed(m_server.url(path).toString()), qPrintable(path));
        QCOMPARE(m_server.requests().size(), 0);

        // COMMIT releases the lock; each URL must then be fetched exactly once and the queue must
        // drain.
        QCOMPARE(sqlite3_exec(locker, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        for (const QString &path : paths)
            QTRY_COMPARE(m_server.requests(path).size(), 1);
        QTRY_COMPARE(queue.count(), 0);
    }

    void deletedSummaryLeavesTheImageCacheEvenWithoutPrefetch()
    {
        // Empty settings leave prefetch off; the image gets into the cache only through the
        // explicit load below.
        m_bundle->setSettings({});
        const QUrl artwork = m_server.url(QStringLiteral("/artwork/deleted.png"));
        bool loaded = false;
        pt::ImageLoader::shared().load(artwork, pt::ImagePriority::Normal,
                                       [&loaded](const QImage &, bool, auto) { loaded = true; });
        QTRY_VERIFY(loaded);
        QVERIFY(pt::ImageLoader::shared().cachedImage(artwork));

        auto &summaries = EssentialsClassSummaryService::shared();
        QCOMPARE(summaries.saveSummary(summary("d1", artwork)), pt::SaveResult::Succeeded);
        QCOMPARE(summaries.deleteSummary(summary("d1", artwork)), pt::SaveResult::Succeeded);
        QTRY_VERIFY(!pt::ImageLoader::shared().cachedImage(artwork));
    }

    // A task run on cellular with the wifi-only setting fails and stays queued; it survives a
    // restart of the prefetcher and downloads once the network is wifi.
    void wifiOnlyTasksWaitAndSurviveARestart()
    {
        m_bundle->setSettings({{"sync_prefetch_artwork", true},
                               {"sync_prefetch_artwork_wifi_only", false},
                               {"sync_retry_interval_seconds", 60}});
        // A temporary directory gives this test its own queue file and image cache, apart from the
        // shared service's.
        QTemporaryDir dir;
        const QString queuePath = dir.filePath(EssentialsService::TaskQueueFileName);
        pt::ImageLoader loader({.diskCacheDirectory = dir.filePath("images")});
        const QString path = QStringLiteral("/artwork/wifi-only.png");
        const QString name = m_server.url(path).toString();
        setReachability(kCellular);
        {
            // Scoped so this instance is destroyed before the second one opens the same queue
            // file, which stands for a restart.
            EssentialsService first(
                {.queuePath = queuePath, .imageLoader = &loader, .minimumPollInterval = 10ms});
            first.fetchArtworkForURL(m_server.url(path));
            // A retry count of at least one shows the task was run and failed while reachability
            // was cellular.
            QTRY_VERIFY(first.artworkFetchQueue().taskNamed(name).value_or(pt::Task{}).retryCount >=
                        1);
            QCOMPARE(first.artworkFetchQueue().count(), 1);
        }
        QCOMPARE(m_server.requests(path).size(), 0);

        setReachability(kWifi);
        // The retry waits about a minute; the restarted queue's clock is an hour on.
        EssentialsService second(
            {.queuePath = queuePath,
             .imageLoader = &loader,
             .clock = [] { return QDateTime::currentDateTimeUtc().addSecs(3600); },
             .minimumPollInterval = 10ms});
        QTRY_COMPARE(m_server.requests(path).size(), 1);
        QTRY_COMPARE(second.artworkFetchQueue().count(), 0);
    }

    // A task with only a name and no URL must leave the queue without any request reaching the
    // server.
    void taskWithoutUrlIsAbandoned()
    {
        QTemporaryDir dir;
        pt::ImageLoader loader({.diskCacheDirectory = dir.filePath("images")});
        EssentialsService service({.queuePath = dir.filePath("queue.sqlite3"),
                                   .imageLoader = &loader,
                                   .minimumPollInterval = 10ms});
        pt::TaskRequest request;
        request.name = QStringLiteral("no url");
        service.artworkFetchQueue().enqueue(request);
        QTRY_COMPARE(service.artworkFetchQueue().count(), 0);
        QCOMPARE(m_server.requests().size(), 0);
    }

private:
    BrandServer m_server;
    // Optional members let initTestCase build the database and bundle in a chosen order and
    // cleanupTestCase drop them in reverse.
    std::optional<EssentialsTestDatabase> m_db;
    std::optional<EssentialsTestBundle> m_bundle;
};

QTEST_MAIN(TestEssentialsArtwork)
#include "tst_essentialsartwork.moc"
