#include "Platform/Core/RateLimiter.h"
#include "SummarySync/SyncTestSupport.h"
#include "Templates/Essentials/Services/EssentialsClassSummaryService.h"

#include <QRegularExpression>
#include <QTest>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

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

// A catalogue whose order by release differs from its order by update: class n is released on
// day n (every third class on the day of the one before it), and updated at a time that jumps
// about the catalogue, two classes to each time.
QJsonArray shuffledCatalogue(int count)
{
    QJsonArray classes;
    for (int id = 1; id <= count; ++id) {
        const int releaseDay = id % 3 == 0 ? id - 1 : id;
        const int updateSlot = ((id * 113) % count) / 2;
        classes.append(classJson(id, day(releaseDay), day(1000, updateSlot * 60)));
    }
    return classes;
}

// Identifier and update time of each class, as the server lists it or the store holds it.
using UpdateTimes = QMap<QString, QString>;

UpdateTimes catalogueUpdateTimes(const QJsonArray &classes)
{
    UpdateTimes times;
    for (const auto &value : classes) {
        const QJsonObject object = value.toObject();
        times.insert(QString::number(object.value("id").toInteger()),
                     object.value("updated_at").toString());
    }
    return times;
}

UpdateTimes storedUpdateTimes()
{
    UpdateTimes times;
    pt::RecordStore::inDatabase([&](pt::Database &db) {
        pt::SqlStatement statement = db.prepare(
            QStringLiteral("SELECT identifier, serverUpdatedAt FROM EssentialsClassSummary"));
        while (statement.step() == pt::SqlStatement::Step::Row)
            times.insert(statement.value(0).toString(), statement.value(1).toString());
    });
    return times;
}

// The classes whose stored update time differs from the server's, or that only one side has.
QStringList differences(const UpdateTimes &server, const UpdateTimes &stored)
{
    QStringList differing;
    for (auto it = server.cbegin(); it != server.cend(); ++it) {
        if (stored.value(it.key()) != it.value())
            differing.append(it.key());
    }
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (!server.contains(it.key()))
            differing.append(it.key());
    }
    return differing;
}

// Actions run once each, on the thread that logs, at a given occurrence (counting from 1) of a
// log line that matches: the store's commit of a page of summaries is logged inside its
// database block, before the next page is asked for.
class LogTriggers
{
public:
    LogTriggers()
    {
        pt::Logging::setCapture([this](QtMsgType, const QString &text) {
            std::lock_guard lock(m_mutex);
            for (Trigger &trigger : m_triggers) {
                if (trigger.line.match(text).hasMatch() && ++trigger.seen == trigger.occurrence)
                    trigger.action();
            }
        });
    }
    ~LogTriggers() { pt::Logging::setCapture({}); }

    void add(const QRegularExpression &line, int occurrence, std::function<void()> action)
    {
        std::lock_guard lock(m_mutex);
        m_triggers.push_back({line, occurrence, std::move(action), 0});
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_triggers.clear();
    }

private:
    struct Trigger
    {
        QRegularExpression line;
        int occurrence;
        std::function<void()> action;
        int seen;
    };
    std::mutex m_mutex; // guards m_triggers; the test thread adds, any logging thread matches
    std::vector<Trigger> m_triggers;
};

const QRegularExpression kCommittedPage("Committed \\d+ EssentialsClassSummary records$");
const QRegularExpression kRecoveryBegins("\\(initial repeat\\) - Beginning");
const QRegularExpression kPageRefused("Error saving EssentialsClassSummary records");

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
        SyncFixture fixture(m_server, QJsonObject{{"sync_subsequent_blocksize", 10}});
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

        // Pages 1..9, 10..18 and 19..27 were stored; the page 28..37 rolled back. The recovery
        // pass found nothing released before class 1.
        QCOMPARE(storedSummaries(), 27);
        QCOMPARE(log.matching("Error saving EssentialsClassSummary records").size(), 1);
        QStringList noticed = inserts.allIdentifiers();
        QCOMPARE(noticed.size(), 27);
        for (const char *id : {"28", "29", "31"}) {
            QVERIFY2(!noticed.contains(id), id);
            QVERIFY2(!EssentialsClassSummaryService::shared().summaryWithIdentifier(id), id);
        }

        // The next sync pages from what is stored, not from what the failed page held.
        m_server.clearRequests();
        QVERIFY(EssentialsTestDatabase::execute("DROP TRIGGER refuse_30"));
        QVERIFY(syncAndWait(engine).fulfilled);
        QCOMPARE(listRequests(m_server).first(), "newer " + iso(day(27, 3601)) + " 10");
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

    // One page of a sync fails, in any way and at any place; after the server mended and one
    // more sync, the store holds the server's catalogue exactly. With a class updated on the
    // server while a sync runs, one quiet sync more brings that too.
    void oneFailedPageLeavesNoHoleAfterTheNextSync_data()
    {
        QTest::addColumn<bool>("initialMode");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("failedPage"); // of the first sync's primary pass, see pageName
        QTest::addColumn<QString>("update");
        for (const bool initialMode : {false, true}) {
            const char *mode = initialMode ? "initial mode" : "update pass";
            for (const char *fault :
                 {"status 500", "cut body", "malformed JSON", "wrong types", "full disk"}) {
                for (const int page : {2, 3, kLastPageWithClasses, kLastPage}) {
                    QTest::addRow("%s, %s at %s", mode, fault, pageName(page).constData())
                        << initialMode << QString(fault) << page << QString();
                }
            }
            for (const char *update : {"during the failed sync", "during the next sync"}) {
                QTest::addRow("%s, status 500 at page 3, a class updated %s", mode, update)
                    << initialMode << QStringLiteral("status 500") << 3 << QString(update);
            }
        }
    }
    void oneFailedPageLeavesNoHoleAfterTheNextSync()
    {
        QFETCH(bool, initialMode);
        QFETCH(QString, fault);
        QFETCH(int, failedPage);
        QFETCH(QString, update);
        const QJsonObject settings{{"sync_allow_initial_mode", initialMode},
                                   {"sync_initial_blocksize", 10},
                                   {"sync_subsequent_blocksize", 20}};
        QJsonArray classes = shuffledCatalogue(300);
        int page = failedPage;
        if (failedPage == kLastPage || failedPage == kLastPageWithClasses) {
            page = primaryPageCount(settings, classes) - (failedPage == kLastPage ? 0 : 1);
            QVERIFY(page > 3);
        }
        const bool fullDisk = fault == QLatin1String("full disk");
        SyncFixture fixture(m_server, settings,
                            fullDisk ? std::optional<qint64>(16 << 20) : std::nullopt);
        if (fullDisk && !fixture.disk()->isMounted())
            QSKIP(qPrintable(fixture.disk()->whyNot()));
        QVERIFY(fixture.isOpen());
        fixture.setCatalogue(classes);

        // The page's request fails, or the disk is full from the page's save to its rollback.
        LogTriggers triggers;
        if (fullDisk) {
            triggers.add(kCommittedPage, page - 1, [&fixture] { fixture.disk()->fill(); });
            triggers.add(kPageRefused, 1, [&fixture] { fixture.disk()->makeRoom(); });
        } else {
            const std::map<QString, ScriptedReply> replies{
                {"status 500", {.status = 500}},
                {"cut body", {.cutConnection = true}},
                {"malformed JSON",
                 {.status = 200, .body = R"({"result": true, "response": {"classes": [{"id": 1,)"}},
                {"wrong types",
                 {.status = 200,
                  .body = R"({"result": true, "response": {"classes": [{"id": "one", "name": 1,)"
                          R"( "release_date": 2, "updated_at": true, "program_id": []}]}})"}}};
            m_server.script("GET", "/essentials/classes", {.times = page - 1});
            ScriptedReply failure = replies.at(fault);
            failure.times = 1;
            m_server.script("GET", "/essentials/classes", failure);
        }
        // Released early, so a walk by release date meets it late.
        QJsonArray updated = classes;
        updated[3] = classJson(4, day(4), day(2000));
        const auto updateOneClass = [this, updated] {
            m_server.fixtures().set("essentials",
                                    QJsonObject{{"classes", updated}, {"archived", QJsonArray{}}});
        };
        if (update == QLatin1String("during the failed sync"))
            triggers.add(kCommittedPage, 2, updateOneClass);
        auto &engine = fixture.startEngine();

        const Settled first = syncAndWait(engine);
        // A full disk at the last page meets an empty page, which writes nothing.
        QVERIFY2(first.rejected || (fullDisk && failedPage == kLastPage),
                 "the first sync did not fail");
        triggers.clear();
        m_server.clearScripts();
        if (fullDisk)
            fixture.disk()->makeRoom();

        if (update == QLatin1String("during the next sync"))
            triggers.add(kRecoveryBegins, 1, updateOneClass);
        QVERIFY(syncAndWait(engine).fulfilled);
        if (!update.isEmpty()) {
            classes = updated;
            QVERIFY(syncAndWait(engine).fulfilled);
        }

        QCOMPARE(differences(catalogueUpdateTimes(classes), storedUpdateTimes()), QStringList());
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
    static constexpr int kLastPage = 0;
    static constexpr int kLastPageWithClasses = -1;
    static QByteArray pageName(int page)
    {
        if (page == kLastPage)
            return "the last page";
        if (page == kLastPageWithClasses)
            return "the last page with classes";
        return "page " + QByteArray::number(page);
    }

    // How many pages the primary pass of a first sync asks for when nothing fails.
    int primaryPageCount(const QJsonObject &settings, const QJsonArray &classes)
    {
        SyncFixture fixture(m_server, settings);
        fixture.setCatalogue(classes);
        auto &engine = fixture.startEngine();
        if (!syncAndWait(engine).fulfilled)
            return -1;
        const QStringList seen = listRequests(m_server);
        const qsizetype archived = seen.indexOf(QStringLiteral("archived"));
        return int(archived < 0 ? seen.size() : archived);
    }

    BrandServer m_server;
};

QTEST_GUILESS_MAIN(TestSummarySync)
#include "tst_summarysync.moc"
