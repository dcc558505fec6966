#include "Platform/Core/RateLimiter.h"
#include "SummarySync/SyncTestSupport.h"
#include "Templates/Essentials/Services/EssentialsClassSummaryService.h"

#include <QTest>

using pt::brandserver::BrandServer;
using pt::brandserver::ScriptedReply;
using namespace synctest;

namespace {

const QString kEpoch = QStringLiteral("1970-01-01T00:00:00Z");

EssentialsClassSummaryPtr summary(int id, const QDateTime &released, const QDateTime &updated)
{
    auto record = pt::RecordStore::make<EssentialsClassSummary>();
    record->setIdentifier(QString::number(id));
    record->setTitle(QStringLiteral("Class %1").arg(id));
    record->setProgramIdentifier(QStringLiteral("11"));
    record->setReleaseDate(released);
    record->setServerCreatedAt(released);
    record->setServerUpdatedAt(updated);
    return record;
}

int storedSummaries()
{
    return EssentialsTestDatabase::rowCount(QStringLiteral("EssentialsClassSummary"));
}

struct Settled
{
    bool fulfilled = false;
    bool rejected = false;
};

Settled syncAndWait(EssentialsSyncService &engine)
{
    Settled settled;
    const auto promise = engine.sync(true);
    promise.then([&settled] { settled.fulfilled = true; });
    promise.catchError([&settled] { settled.rejected = true; });
    waitFor(promise);
    waitForPasses();
    return settled;
}

} // namespace

class TestSummarySync : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.start()); }
    void init() { pt::RateLimiter::shared().resetAll(); }

    void emptyStoreRunsPrimaryArchivedThenRecovery()
    {
        SyncFixture fixture(m_server);
        QVERIFY(fixture.isOpen());
        fixture.setCatalogue(catalogue(120), QJsonArray{classJson(3, day(3), day(3, 3600)),
                                                        classJson(999, day(999), day(999))});
        LogCapture log;
        auto &engine = fixture.startEngine();

        const Settled settled = syncAndWait(engine);
        QVERIFY(settled.fulfilled);

        // Pages of 50 from the epoch, each anchored one second after the latest stored update
        // (a full page leaves its boundary date for the next one); the short third page is
        // followed by exactly one more. The recovery page walks back from the earliest release.
        const QStringList expected{
            "newer " + kEpoch + " 50",
            "newer " + iso(day(49, 3601)) + " 50",
            "newer " + iso(day(98, 3601)) + " 50",
            "newer " + iso(day(120, 3601)) + " 50",
            "archived",
            "older " + iso(day(1, -1)) + " 10",
        };
        QCOMPARE(listRequests(m_server), expected);
        QCOMPARE(storedSummaries(), 119); // class 3 was archived; 999 was never stored
        QVERIFY(!EssentialsClassSummaryService::shared().summaryWithIdentifier("3"));

        // The three passes log under one sync identifier, one after another.
        const QStringList beginning = log.matching("Beginning EssentialsClassSummary sync");
        QCOMPARE(beginning.size(), 3);
        const QString syncId = beginning.first().section("SYNC ", 1).section(' ', 0, 0);
        QVERIFY(!syncId.isEmpty());
        QVERIFY(beginning.at(0).contains(
            "SYNC " + syncId + " - Beginning EssentialsClassSummary sync. Is Initial: NO"));
        QVERIFY(beginning.at(1).contains("SYNC " + syncId + " - (archived) - Beginning"));
        QVERIFY(beginning.at(2).contains("SYNC " + syncId + " - (initial repeat) - Beginning"));
        QCOMPARE(log.matching(" - Sync Complete").size(), 3);
        QCOMPARE(log.matching("Committed 49 EssentialsClassSummary records").size(), 2);
        QCOMPARE(log.matching("Committed 22 EssentialsClassSummary records").size(), 1);
        QCOMPARE(log.matching("Committed 2 EssentialsClassSummary records removal").size(), 1);
        QCOMPARE(log.matching("Using fetch limit: 50").size(), 4);
        QCOMPARE(log.matching("Using fetch limit: 10").size(), 1);
    }

    void initialModeWalksBackFromNowOnly()
    {
        SyncFixture fixture(m_server, QJsonObject{{"sync_allow_initial_mode", true}});
        fixture.setCatalogue(catalogue(25));
        LogCapture log;
        auto &engine = fixture.startEngine();

        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        QVERIFY(syncAndWait(engine).fulfilled);
        const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);

        const QStringList seen = listRequests(m_server);
        QCOMPARE(seen.size(), 4);
        const QDateTime first = *pt::Iso8601::parse(seen.first().section(' ', 1, 1));
        QVERIFY2(first >= before && first <= after, qPrintable(seen.first()));
        QCOMPARE(seen.first().section(' ', 0, 0), QStringLiteral("older"));
        // Newest release first: 25..17, 16..8 (each full page leaves its boundary date for the
        // next), 7..1, then the one page after the short one.
        QCOMPARE(seen.mid(1), (QStringList{"older " + iso(day(17, -1)) + " 10",
                                           "older " + iso(day(8, -1)) + " 10",
                                           "older " + iso(day(1, -1)) + " 10"}));
        QCOMPARE(storedSummaries(), 25);
        QCOMPARE(log.matching("Is Initial: YES").size(), 1);
        QVERIFY(log.matching("(archived)").isEmpty());
        QVERIFY(log.matching("(initial repeat)").isEmpty());
    }

    void kindIsFixedWhenTheSyncStarts()
    {
        SyncFixture fixture(m_server, QJsonObject{{"sync_allow_initial_mode", true}});
        fixture.setCatalogue(catalogue(5));
        LogCapture log;
        auto &engine = fixture.startEngine();

        // Both start while nothing is stored, so both are initial, although the second runs
        // after the first has stored everything.
        const auto first = engine.sync(true);
        const auto second = engine.sync(true);
        QVERIFY(waitFor(first) && waitFor(second));
        QVERIFY(waitForPasses());
        QCOMPARE(log.matching("Is Initial: YES").size(), 2);
        QVERIFY(!listRequests(m_server).contains("archived"));
    }

    void boundaryDatesWaitForTheNextPage()
    {
        SyncFixture fixture(m_server);
        QJsonArray classes = catalogue(60);
        // Classes 48 to 50 were updated in the same second.
        for (int id : {48, 49, 50})
            classes[id - 1] = classJson(id, day(id), day(48, 3600));
        fixture.setCatalogue(classes);
        LogCapture log;
        NoticeRecorder inserts(pt::RecordInsertNotification, "EssentialsClassSummary");
        auto &engine = fixture.startEngine();

        QVERIFY(syncAndWait(engine).fulfilled);

        const QStringList seen = listRequests(m_server);
        QCOMPARE(seen.at(0), "newer " + kEpoch + " 50");
        QCOMPARE(seen.at(1), "newer " + iso(day(47, 3601)) + " 50");
        QCOMPARE(log.matching("Committed 47 EssentialsClassSummary records").size(), 1);
        QCOMPARE(inserts.notices().first().size(), 47);
        QVERIFY(inserts.notices().at(1).contains("48"));
        QCOMPARE(storedSummaries(), 60);
    }

    void fullPageOfOneDateRefetchesWithoutLimit()
    {
        SyncFixture fixture(m_server, QJsonObject{{"sync_subsequent_blocksize", 5}});
        QJsonArray classes;
        for (int id = 1; id <= 8; ++id)
            classes.append(classJson(id, day(id), day(1, 3600)));
        for (int id = 9; id <= 10; ++id)
            classes.append(classJson(id, day(id), day(id, 3600)));
        fixture.setCatalogue(classes);
        auto &engine = fixture.startEngine();

        QVERIFY(syncAndWait(engine).fulfilled);

        const QStringList primary = listRequests(m_server).mid(0, 3);
        QCOMPARE(primary, (QStringList{"newer " + kEpoch + " 5", "newer " + kEpoch + " -",
                                       "newer " + iso(day(10, 3601)) + " 5"}));
        QCOMPARE(listRequests(m_server).at(3), QStringLiteral("archived"));
        QCOMPARE(storedSummaries(), 10);
    }

    void shortPageIsFollowedByExactlyOneMore()
    {
        SyncFixture fixture(m_server);
        fixture.setCatalogue(catalogue(20));
        // The page after the short one comes back full; the chain still ends with it.
        QJsonArray full;
        for (int id = 101; id <= 150; ++id)
            full.append(classJson(id, day(id), day(id, 3600)));
        m_server.script("GET", "/essentials/classes", {.times = 1});
        m_server.script("GET", "/essentials/classes",
                        {.status = 200, .body = classesBody(full), .times = 1});
        auto &engine = fixture.startEngine();

        QVERIFY(syncAndWait(engine).fulfilled);

        const QStringList newer = listRequests(m_server).filter(QRegularExpression("^newer "));
        QCOMPARE(newer,
                 (QStringList{"newer " + kEpoch + " 50", "newer " + iso(day(20, 3601)) + " 50"}));
        QCOMPARE(storedSummaries(), 69); // 20, then 49 of the full page
    }

    void failingThirdPageKeepsTheFirstTwo()
    {
        SyncFixture fixture(m_server);
        fixture.setCatalogue(catalogue(120));
        m_server.script("GET", "/essentials/classes", {.times = 2});
        m_server.script("GET", "/essentials/classes", {.status = 500, .times = 1});
        LogCapture log;
        auto &engine = fixture.startEngine();

        const Settled settled = syncAndWait(engine);
        QVERIFY(settled.rejected);
        QCOMPARE(storedSummaries(), 98);
        QCOMPARE(log.matching(" - Sync Failed").size(), 1);
        QVERIFY(log.matching(" - Sync Failed")
                    .first()
                    .contains(QRegularExpression("SYNC \\S+ - Sync Failed")));
        // The archived and recovery passes still ran, after the failure.
        const QStringList seen = listRequests(m_server);
        QCOMPARE(seen.size(), 5);
        QCOMPARE(seen.at(3), QStringLiteral("archived"));
        QCOMPARE(seen.at(4), "older " + iso(day(1, -1)) + " 10");
        QCOMPARE(log.matching("(archived) - Sync Complete").size(), 1);
        QCOMPARE(log.matching("(initial repeat) - Sync Complete").size(), 1);
    }

    void observersHearOfEachPageOnce()
    {
        SyncFixture fixture(m_server);
        fixture.setCatalogue(catalogue(120));
        NoticeRecorder inserts(pt::RecordInsertNotification, "EssentialsClassSummary");
        NoticeRecorder anyChange(pt::RecordAnyChangeNotification, "EssentialsClassSummary");
        auto &engine = fixture.startEngine();

        QVERIFY(syncAndWait(engine).fulfilled);
        pt::test::spin(50);

        QCOMPARE(inserts.notices().size(), 3);
        QCOMPARE(inserts.notices().at(0).size(), 49);
        QCOMPARE(inserts.notices().at(1).size(), 49);
        QCOMPARE(inserts.notices().at(2).size(), 22);
        QCOMPARE(anyChange.notices().size(), 3);
        QCOMPARE(inserts.allIdentifiers().size(), 120);
    }

    void rolledBackPageLeavesNothingBehind()
    {
        SyncFixture fixture(m_server);
        fixture.setCatalogue(catalogue(40));
        // The store refuses class 30, whichever page brings it.
        QVERIFY(EssentialsTestDatabase::execute(
            "CREATE TRIGGER refuse_30 BEFORE INSERT ON EssentialsClassSummary "
            "WHEN NEW.identifier = '30' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        LogCapture log;
        NoticeRecorder inserts(pt::RecordInsertNotification, "EssentialsClassSummary");
        auto &engine = fixture.startEngine();

        QVERIFY(syncAndWait(engine).rejected);
        pt::test::spin(50);

        // The primary page (1..40) rolled back; the recovery pass stored 40..32, then its
        // second page (31..22) rolled back too.
        QCOMPARE(storedSummaries(), 9);
        QCOMPARE(log.matching("Error saving EssentialsClassSummary records").size(), 2);
        QStringList noticed = inserts.allIdentifiers();
        noticed.sort();
        QStringList expected;
        for (int id = 32; id <= 40; ++id)
            expected.append(QString::number(id));
        QCOMPARE(noticed, expected);
        for (const char *id : {"1", "25", "29"})
            QVERIFY2(!EssentialsClassSummaryService::shared().summaryWithIdentifier(id), id);

        // The next sync pages from what is stored, not from what the failed pages held.
        m_server.clearRequests();
        QVERIFY(EssentialsTestDatabase::execute("DROP TRIGGER refuse_30"));
        QVERIFY(syncAndWait(engine).fulfilled);
        QCOMPARE(listRequests(m_server).first(), "newer " + iso(day(40, 3601)) + " 50");
        const QStringList older = listRequests(m_server).filter(QRegularExpression("^older "));
        QCOMPARE(older.first(), "older " + iso(day(32, -1)) + " 10");
        QCOMPARE(storedSummaries(), 40);
    }

    // A held summary whose update is refused keeps what is stored, so the next page starts from
    // the stored maximum and no class updated in between is passed over.
    void refusedUpdateOfAHeldSummaryLeavesTheAnchorAtTheStoredMaximum()
    {
        SyncFixture fixture(m_server);
        fixture.setCatalogue(catalogue(40));
        auto &engine = fixture.startEngine();
        QVERIFY(syncAndWait(engine).fulfilled);
        auto &summaries = EssentialsClassSummaryService::shared();
        const auto held = summaries.summaryWithIdentifier(QStringLiteral("40"));
        QVERIFY(held);
        const QDateTime storedMaximum = day(40, 3600);
        QCOMPARE(*summaries.latestUpdatedAtForClassSummary(), storedMaximum);

        // Class 41 changed first, class 40 later but without the name the store requires.
        QJsonArray changed = catalogue(39);
        QJsonObject nameless = classJson(40, day(40), day(45));
        nameless.insert("name", QJsonValue::Null);
        changed.append(nameless);
        changed.append(classJson(41, day(41), day(44)));
        fixture.setCatalogue(changed);
        m_server.clearRequests();
        QVERIFY(syncAndWait(engine).rejected);

        QCOMPARE(held->serverUpdatedAt(), storedMaximum);
        QCOMPARE(held->title(), QStringLiteral("Class 40"));
        QCOMPARE(*summaries.latestUpdatedAtForClassSummary(), storedMaximum);

        changed.replace(39, classJson(40, day(40), day(45)));
        fixture.setCatalogue(changed);
        m_server.clearRequests();
        QVERIFY(syncAndWait(engine).fulfilled);
        QCOMPARE(listRequests(m_server).first(), "newer " + iso(storedMaximum.addSecs(1)) + " 50");
        QVERIFY(summaries.summaryWithIdentifier(QStringLiteral("41")));
        QCOMPARE(held->serverUpdatedAt(), day(45));
    }

    void archivedFailureRollsBackEveryDelete()
    {
        SyncFixture fixture(m_server);
        for (int id : {1, 2, 3})
            QVERIFY(summary(id, day(id), day(id))->save() == pt::SaveResult::Succeeded);
        fixture.setCatalogue(
            {}, QJsonArray{classJson(1, day(1), day(1)), classJson(2, day(2), day(2))});
        QVERIFY(EssentialsTestDatabase::execute(
            "CREATE TRIGGER keep_2 BEFORE DELETE ON EssentialsClassSummary "
            "WHEN OLD.identifier = '2' BEGIN SELECT RAISE(ABORT, 'kept'); END"));
        LogCapture log;
        NoticeRecorder deletes(pt::RecordDeleteNotification, "EssentialsClassSummary");
        auto &engine = fixture.startEngine();

        QVERIFY(syncAndWait(engine).fulfilled); // the archived pass is only logged
        pt::test::spin(50);
        QCOMPARE(storedSummaries(), 3);
        QVERIFY(EssentialsClassSummaryService::shared().summaryWithIdentifier("1"));
        QVERIFY(deletes.notices().isEmpty());
        QCOMPARE(log.matching("Error deleting EssentialsClassSummary records").size(), 1);
        QCOMPARE(log.matching("(archived) - Sync Failed").size(), 1);
    }

    void unforcedSyncsAreRateLimited()
    {
        SyncFixture fixture(m_server, QJsonObject{{"sync_ratelimit_seconds", 600}});
        fixture.setCatalogue(catalogue(3));
        auto &engine = fixture.startEngine();

        QVERIFY(waitFor(engine.sync(false)));
        QVERIFY(waitForPasses());
        const qsizetype afterFirst = listRequests(m_server).size();
        QVERIFY(afterFirst > 0);

        const auto declined = engine.sync(false);
        QVERIFY(waitFor(declined));
        QVERIFY(declined.isFulfilled());
        QVERIFY(waitForPasses());
        QCOMPARE(listRequests(m_server).size(), afterFirst);

        QVERIFY(waitFor(engine.sync(true))); // forced syncs pass the limit
        QVERIFY(waitForPasses());
        QVERIFY(listRequests(m_server).size() > afterFirst);
    }

    void strip_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<quint32>("limit");
        QTest::addColumn<int>("sharingTail"); // entries at the end that share one date
        QTest::addColumn<bool>("initial");
        QTest::addColumn<int>("kept");
        QTest::newRow("full page, last 3 share") << 50 << 50u << 3 << false << 47;
        QTest::newRow("full page, initial mode by release") << 10 << 10u << 2 << true << 8;
        QTest::newRow("short page kept whole") << 20 << 50u << 3 << false << 20;
        QTest::newRow("limit 1 never strips") << 1 << 1u << 1 << false << 1;
        QTest::newRow("no limit never strips") << 5 << 0u << 5 << false << 5;
        QTest::newRow("full page of one date") << 5 << 5u << 5 << false << 0;
    }
    void strip()
    {
        QFETCH(int, count);
        QFETCH(quint32, limit);
        QFETCH(int, sharingTail);
        QFETCH(bool, initial);
        QFETCH(int, kept);
        QList<EssentialsClassSummaryPtr> page;
        const int first = count - sharingTail;
        for (int i = 0; i < count; ++i) {
            const int step = std::min(i, first);
            // Only the mode's own date is shared; the other one differs on every entry.
            const QDateTime shared = initial ? day(100 - step) : day(step);
            const QDateTime distinct = day(200 + i);
            page.append(initial ? summary(i, shared, distinct) : summary(i, distinct, shared));
        }
        const auto result =
            EssentialsSyncService::stripTrailingDuplicateDatesWithLimit(page, limit, initial);
        QCOMPARE(result.size(), kept);
        for (int i = 0; i < result.size(); ++i)
            QCOMPARE(result.at(i), page.at(i));
    }

private:
    BrandServer m_server;
};

QTEST_GUILESS_MAIN(TestSummarySync)
#include "tst_summarysync.moc"
