/*
 * Drives the engine's background queue of class-detail fetches against a fake brand server and
 * checks which detail requests it makes: one task per class, no fetch for a class without a
 * summary, as many retries as the settings allow, start-up and prefetch queuing, a refetch when
 * membership changes, and a held queue while the database refuses writes. Each test builds a
 * SyncFixture with optional settings, seeds summaries and server fixtures, starts the engine,
 * waits for the queue to drain and compares the detail paths the server saw. cleanup drains the
 * queue before it drops the fixture.
 */
#include "DetailSync/DetailTestSupport.h"
#include "Platform/Core/AppPaths.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using pt::brandserver::BrandServer;
using namespace detailtest;

namespace {

// Keeps only single-class detail paths such as "/essentials/classes/7", dropping playlist and
// other requests.
QStringList detailRequests(const BrandServer &server)
{
    return requestPaths(server).filter(QRegularExpression("^/essentials/classes/\\d+$"));
}

} // namespace

class TestDetailFetchQueue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.start()); }
    void cleanup()
    {
        // Waits up to 10 s for queued fetches to finish before the fixture is destroyed; there is
        // nothing to wait for when no engine was started.
        if (m_fixture && m_fixture->engine)
            QTRY_COMPARE_WITH_TIMEOUT(m_fixture->engine->detailFetchQueue().count(), 0, 10000);
        m_fixture.reset();
    }

    void oneTaskPerClassWhileQueued()
    {
        start();
        QVERIFY(storeSummary(7, day(6)));
        m_server.fixtures().set("playlists", QJsonObject{{"playlists", QJsonArray{}}});
        setDetails({ClassSpec{.playlist = 0}});
        // The first fetch is held up, so the later requests find its task still running.
        m_server.script("GET", "/essentials/classes/7",
                        {.delay = std::chrono::milliseconds(300), .times = 1});
        auto &engine = *m_fixture->engine;

        // Each call returns an already fulfilled promise while the first fetch is still held 300
        // ms, and the queue keeps a single task for class 7.
        for (int i = 0; i < 3; ++i)
            QVERIFY(engine.syncClassDetailForIdentifierInBackground("7", true).isFulfilled());
        QCOMPARE(engine.detailFetchQueue().count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(engine.detailFetchQueue().count(), 0, 10000);
        // Three calls, one request and one stored class.
        QCOMPARE(detailRequests(m_server), QStringList{"/essentials/classes/7"});
        QCOMPARE(rows("EssentialsClass"), 1);
    }

    void classWithoutSummaryIsAbandoned()
    {
        start(QJsonObject{{"sync_retry_attempts", 5}});
        auto &engine = *m_fixture->engine;
        // Class 42 has no stored summary: its task leaves the queue without any request, though
        // five retries are allowed.
        engine.syncClassDetailForIdentifierInBackground("42", true);
        QTRY_COMPARE_WITH_TIMEOUT(engine.detailFetchQueue().count(), 0, 10000);
        QVERIFY(detailRequests(m_server).isEmpty());
    }

    void failedFetchesRetryAsConfigured_data()
    {
        QTest::addColumn<QJsonValue>("attempts");
        QTest::addColumn<int>("requests");
        // Requests expected: one with no setting, three for two retries (the first try plus two),
        // and one for 256, which the row counts as no retries.
        QTest::newRow("absent: no retry") << QJsonValue() << 1;
        QTest::newRow("two retries") << QJsonValue(2) << 3;
        QTest::newRow("256 wraps to none") << QJsonValue(256) << 1;
    }
    void failedFetchesRetryAsConfigured()
    {
        QFETCH(QJsonValue, attempts);
        QFETCH(int, requests);
        QJsonObject settings;
        // An undefined or null value leaves the key out, which the absent row needs.
        if (!attempts.isUndefined() && !attempts.isNull())
            settings.insert("sync_retry_attempts", attempts);
        start(settings);
        QVERIFY(storeSummary(7, day(6)));
        // No times limit: every attempt gets a 500.
        m_server.script("GET", "/essentials/classes/7", {.status = 500});
        auto &engine = *m_fixture->engine;

        engine.syncClassDetailForIdentifierInBackground("7", true);
        QTRY_COMPARE_WITH_TIMEOUT(engine.detailFetchQueue().count(), 0, 10000);
        // A short wait after the drain lets any late retry show up in the count.
        pt::test::spin(50);
        QCOMPARE(detailRequests(m_server).size(), requests);
    }

    void startUpQueuesStaleAndMissingDetails_data()
    {
        QTest::addColumn<bool>("prefetch");
        QTest::addColumn<QStringList>("fetched");
        // Without prefetch only class 1 is fetched: its stored class dates from day 1, its summary
        // from day 2. With prefetch the classes without a stored class follow, newest release
        // first: 4 on day 4, then 99 before 3, as its release on day 3 is the later one.
        QTest::newRow("stale details only") << false << QStringList{"/essentials/classes/1"};
        QTest::newRow("with missing details, newest release first")
            << true
            << QStringList{"/essentials/classes/1", "/essentials/classes/4",
                           "/essentials/classes/99", "/essentials/classes/3"};
    }
    void startUpQueuesStaleAndMissingDetails()
    {
        QFETCH(bool, prefetch);
        QFETCH(QStringList, fetched);
        m_fixture.emplace(m_server, QJsonObject{{"sync_prefetch_details", prefetch}});
        QVERIFY(m_fixture->isOpen());
        // Class 1 is stale, class 2 current; 3, 4 and 99 have no stored class.
        QVERIFY(storeSummary(1, day(2)) && storeClass(1, day(1), true));
        QVERIFY(storeSummary(2, day(2)) && storeClass(2, day(2), true));
        QVERIFY(storeSummary(3, day(2), day(3)));
        QVERIFY(storeSummary(4, day(2), day(4)));
        QVERIFY(storeSummary(99, day(2), day(3, 60)));
        setDetails({ClassSpec{.id = 1, .playlist = 0}, ClassSpec{.id = 3, .playlist = 0},
                    ClassSpec{.id = 4, .playlist = 0}, ClassSpec{.id = 99, .playlist = 0}});
        // A task left from an earlier run must not survive the engine's start.
        const QString path =
            QDir(pt::AppPaths::documents()).filePath(EssentialsSyncService::TaskQueueFileName);
        {
            // The block ends leftOver's life before the engine starts on the same file; in the
            // no-prefetch row class 99 is then never fetched.
            pt::TaskQueue leftOver(pt::TaskQueue::Options{path, {}, std::chrono::seconds(1)});
            pt::TaskRequest request;
            request.name = "99";
            request.userInfo = {{"identifier", "99"}};
            QCOMPARE(leftOver.enqueue(request), pt::EnqueueResult::Added);
        }

        pt::test::spin(50); // the notices of these saves arrive before the engine listens
        m_fixture->startEngine();
        // The re-enqueue runs after the engine is built: the fetches show when it has.
        QTRY_COMPARE_WITH_TIMEOUT(detailRequests(m_server), fetched, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture->engine->detailFetchQueue().count(), 0, 10000);
        pt::test::spin(50);
        // Checked again after a pause, so a late extra fetch would fail the row.
        QCOMPARE(detailRequests(m_server), fetched);
    }

    void newSummariesQueueDetailsWhenPrefetching_data()
    {
        QTest::addColumn<bool>("prefetch");
        QTest::newRow("prefetch on") << true;
        QTest::newRow("prefetch off") << false;
    }
    void newSummariesQueueDetailsWhenPrefetching()
    {
        QFETCH(bool, prefetch);
        start(QJsonObject{{"sync_prefetch_details", prefetch}});
        setDetails({ClassSpec{.id = 1, .playlist = 0}, ClassSpec{.id = 2, .playlist = 0}});
        auto &engine = *m_fixture->engine;

        // The summary sync brings new summaries for classes 1 and 2; with prefetch on both details
        // are fetched, with it off none.
        QVERIFY(synctest::waitFor(engine.sync(true)));
        QVERIFY(synctest::waitForPasses());
        QTRY_COMPARE_WITH_TIMEOUT(engine.detailFetchQueue().count(), 0, 10000);
        pt::test::spin(50);
        QStringList seen = detailRequests(m_server);
        // Sorted because the order of the two fetches is not checked.
        seen.sort();
        const QStringList expected =
            prefetch ? QStringList{"/essentials/classes/1", "/essentials/classes/2"}
                     : QStringList();
        QCOMPARE(seen, expected);
    }

    void membershipChangeRefetchesIncompleteClasses()
    {
        m_fixture.emplace(m_server, QJsonObject{{"sync_prefetch_details", true}});
        QVERIFY(m_fixture->isOpen());
        // Class 5 is stored incomplete and class 6 complete, both current with their summaries.
        QVERIFY(storeSummary(5, day(2)) && storeClass(5, day(2), false));
        QVERIFY(storeSummary(6, day(2)) && storeClass(6, day(2), true));
        setDetails({ClassSpec{.id = 5, .updated = day(2), .playlist = 0}});
        pt::test::spin(50); // the notices of these saves arrive before the engine listens
        m_fixture->startEngine();
        pt::test::spin(50);
        // Prefetch is on, yet with no membership stored nothing is fetched at start-up.
        QVERIFY(detailRequests(m_server).isEmpty());

        QVERIFY(entitle()); // the membership refresh stores an allowing membership
        // Only incomplete class 5 is fetched once the membership is stored, and its title turns
        // from the stored one into the server's.
        QTRY_COMPARE_WITH_TIMEOUT(detailRequests(m_server), QStringList{"/essentials/classes/5"},
                                  10000);
        QTRY_COMPARE_WITH_TIMEOUT(raw("5"), QStringLiteral("Server title"), 10000);
    }

    // While the database takes no writes the queue waits: the class whose tree it refused is
    // tried again after a growing wait, no other class is fetched meanwhile, one warning says
    // so, and fetching goes on by itself once the store takes writes again.
    void storeThatRefusesWritesHoldsTheQueue_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("full disk") << true;
        QTest::newRow("read-only folder") << false;
    }
    void storeThatRefusesWritesHoldsTheQueue()
    {
        QFETCH(bool, fullDisk);
        // The full-disk row asks for a 16 MiB disk (16 << 20 = 16,777,216 bytes); the other row
        // passes no size.
        m_fixture.emplace(m_server, QJsonObject{},
                          fullDisk ? std::optional<qint64>(16 << 20) : std::nullopt);
        if (fullDisk && !m_fixture->disk()->isMounted())
            QSKIP(qPrintable(m_fixture->disk()->whyNot()));
        QVERIFY(m_fixture->isOpen());
        QList<ClassSpec> specs;
        // Twelve classes, summary and detail of class n both dated day n.
        for (int id = 1; id <= 12; ++id) {
            QVERIFY(storeSummary(id, day(id)));
            specs.append(ClassSpec{.id = id, .updated = day(id), .playlist = 0});
        }
        setDetails(specs);
        // The queue's own file lies on another disk, so that its tasks can be queued while the
        // database refuses writes.
        QTemporaryDir queueFolder;
        // A 20 ms minimum poll interval keeps the growing retry waits short enough for the 10 s
        // limits below.
        auto &engine =
            m_fixture->startEngine({.detailQueuePath = queueFolder.filePath("detail-queue.sqlite3"),
                                    .minimumPollInterval = std::chrono::milliseconds(20)});

        std::optional<pt::test::ReadOnlyFolder> readOnly;
        if (fullDisk) {
            QVERIFY(m_fixture->disk()->fill());
        } else {
            readOnly.emplace(pt::AppPaths::documents(), StorageService::databasePath());
            if (!readOnly->isReadOnly())
                QSKIP(qPrintable(readOnly->whyNot()));
        }
        // Captures from here on, so the single warning counted below is the one about refused
        // writes.
        synctest::LogCapture log;
        for (int id = 1; id <= 12; ++id)
            engine.syncClassDetailForIdentifierInBackground(QString::number(id), true);

        QTRY_VERIFY_WITH_TIMEOUT(detailRequests(m_server).size() >= 3, 10000);
        const QStringList whileRefused = detailRequests(m_server);
        // Every request so far is for the same class: the count of the first path equals the
        // list's size.
        QCOMPARE(whileRefused.count(whileRefused.first()), whileRefused.size());
        QCOMPARE(rows("EssentialsClass"), 0);
        const QString refusedWrites = QStringLiteral("The database takes no writes");
        // Exactly one warning although the class was tried at least three times.
        QCOMPARE(log.matching(refusedWrites).size(), 1);

        if (fullDisk)
            m_fixture->disk()->makeRoom();
        else
            readOnly.reset();
        QTRY_COMPARE_WITH_TIMEOUT(rows("EssentialsClass"), 12, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(engine.detailFetchQueue().count(), 0, 10000);
        // Each of the other classes was fetched once, after the store took writes again.
        QStringList others = detailRequests(m_server);
        // The refused class was fetched several times; removing its path leaves one request for
        // each of the other eleven.
        others.removeAll(whileRefused.first());
        QCOMPARE(others.size(), 11);
        others.removeDuplicates();
        QCOMPARE(others.size(), 11);
        QCOMPARE(log.matching(refusedWrites).size(), 1);
        QCOMPARE(log.matching("The database takes writes again").size(), 1);
    }

private:
    void start(const QJsonObject &settings = {})
    {
        m_fixture.emplace(m_server, settings);
        QVERIFY(m_fixture->isOpen());
        m_fixture->startEngine();
    }
    // Replaces the whole essentials fixture, with an empty archived list, so classes set earlier
    // are gone.
    void setDetails(const QList<ClassSpec> &specs)
    {
        QJsonArray classes;
        for (const auto &spec : specs)
            classes.append(classDetailJson(spec));
        m_server.fixtures().set("essentials",
                                QJsonObject{{"classes", classes}, {"archived", QJsonArray{}}});
    }
    // Empty string when the class has no row.
    static QString raw(const char *id)
    {
        return EssentialsTestDatabase::rawText("EssentialsClass", "title", id).value_or(QString());
    }

    BrandServer m_server;
    std::optional<synctest::SyncFixture> m_fixture;
};

QTEST_GUILESS_MAIN(TestDetailFetchQueue)
#include "tst_detailfetchqueue.moc"
