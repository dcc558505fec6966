/*
 * Checks the sync of one class's detail against a fake brand server: the whole tree of class,
 * routines, exercises, columns, guides, playlist and tracks is stored; skip rules decide what is
 * fetched and written; a failure leaves rows, held records and notices unchanged and the next sync
 * fetches again; orphans and moved exercises are handled. init gives each test a fresh fixture,
 * playlist 12 of three tracks and the default class 7 detail; tests then store summaries, start
 * the engine, call detailSync, and read results from raw table values, held records, notice
 * recorders and the fake download list.
 */
#include "DetailSync/DetailTestSupport.h"
#include "Playlists/FakeDownloads.h"
#include "Platform/Storage/RecordStore.h"
#include "Services/Playlist/PlaylistService.h"
#include "Templates/Essentials/Services/EssentialsClassService.h"
#include "Templates/Essentials/Services/EssentialsExerciseService.h"
#include "Templates/Essentials/Services/EssentialsRoutineService.h"
#include "Templates/Essentials/Sync/StoredClassTree.h"

#include <QTest>

using pt::brandserver::BrandServer;
using namespace detailtest;
using synctest::NoticeRecorder;

namespace {

// Both flags stay false when the promise settled neither way before the wait ended.
struct Settled
{
    bool fulfilled = false;
    bool rejected = false;
};

// Registers both handlers on the same promise before waiting, so the flag for whichever way it
// settles is set; the default identifier "7" is ClassSpec's default class.
Settled detailSync(EssentialsSyncService &engine, const QString &identifier = QStringLiteral("7"))
{
    Settled settled;
    const auto promise = engine.syncClassDetailForIdentifier(identifier);
    promise.then([&settled] { settled.fulfilled = true; });
    promise.catchError([&settled] { settled.rejected = true; });
    synctest::waitFor(promise);
    pt::test::spin(20); // lets the batch's notices arrive
    return settled;
}

// std::nullopt when no row has the key, which the tests use to prove a row absent.
std::optional<QString> raw(const char *table, const char *column, const QString &key)
{
    return EssentialsTestDatabase::rawText(QString::fromLatin1(table), QString::fromLatin1(column),
                                           key);
}

} // namespace

class TestDetailSync : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        PlaylistDownloads::install(&m_downloads);
    }
    void cleanupTestCase() { PlaylistDownloads::install(nullptr); }
    void init()
    {
        m_fixture.emplace(m_server);
        QVERIFY(m_fixture->isOpen());
        // Each test starts with an empty record of begun downloads, with autoDownload on.
        m_downloads = FakeDownloads();
        m_downloads.autoDownload = true;
        // Playlist 12 with three tracks whose audio URLs point at this server.
        m_server.fixtures().set("playlists",
                                QJsonObject{{"playlists", QJsonArray{playlistJson(12, base())}}});
        setDetail(ClassSpec{});
    }
    void cleanup() { m_fixture.reset(); }

    void missingClassIsFetchedAndStoredWhole()
    {
        QVERIFY(storeSummary(7, day(10)));
        // The class artwork is expected on the Playlist row below, not on the class.
        setDetail(ClassSpec{.artwork = base() + "/artwork/class-7.png"});
        // Recorded before the engine starts, so every Track insert notice of the sync is caught.
        NoticeRecorder trackInserts(pt::RecordInsertNotification, "Track");
        auto &engine = m_fixture->startEngine();

        QVERIFY(detailSync(engine).fulfilled);

        // The detail is requested first, then the playlist its id names.
        QCOMPARE(requestPaths(m_server), (QStringList{"/essentials/classes/7", "/playlists/12"}));
        QCOMPARE(raw("EssentialsClass", "title", "7"), QStringLiteral("Server title"));
        QCOMPARE(rows("EssentialsRoutine"), 3);
        QCOMPARE(rows("EssentialsExercise"), 6);
        // Three routines of two and three columns each: 3 × 5 = 15.
        QCOMPARE(rows("EssentialsExerciseColumn"), 15);
        for (int r = 0; r < 3; ++r) {
            const QString routine = QString::number(701 + r);
            QCOMPARE(raw("EssentialsRoutine", "classIdentifier", routine), QStringLiteral("7"));
            // Positions are zero-based in list order: 701 at 0, 702 at 1, 703 at 2.
            QCOMPARE(raw("EssentialsRoutine", "position", routine), QString::number(r));
            for (int e = 0; e < 2; ++e) {
                const QString exercise = QString::number((701 + r) * 10 + e + 1);
                QCOMPARE(raw("EssentialsExercise", "routineIdentifier", exercise), routine);
                // Each exercise also carries its class identifier, not only its routine's.
                QCOMPARE(raw("EssentialsExercise", "classIdentifier", exercise),
                         QStringLiteral("7"));
                QCOMPARE(raw("EssentialsExercise", "position", exercise), QString::number(e));
                // A column's key is its exercise plus a zero-based index, so "7011_1" is the
                // second column of 7011, holding "1 reps".
                QCOMPARE(raw("EssentialsExerciseColumn", "value", exercise + "_1"),
                         QStringLiteral("%1 reps").arg(e + 1));
            }
        }
        // Guides are keyed "routine_<id>" and "class_<id>"; even routine 702 has none.
        QVERIFY(raw("EssentialsGuide", "title", "routine_701"));
        QVERIFY(!raw("EssentialsGuide", "title", "routine_702"));
        QVERIFY(raw("EssentialsGuide", "title", "routine_703"));
        QCOMPARE(raw("EssentialsGuide", "title", "class_7"), QStringLiteral("Class tips"));
        QCOMPARE(raw("Playlist", "artworkURL", "12"), base() + "/artwork/class-7.png");
        QCOMPARE(rows("PlaylistTrack"), 3);
        QCOMPARE(rows("Track"), 3);

        // After the commit: the stored tracks reach the automatic music download once, and
        // the repository hands out the tree.
        QCOMPARE(trackInserts.notices().size(), 1);
        QCOMPARE(m_downloads.begun.size(), 1);
        // One download batch holding all three tracks.
        QCOMPARE(m_downloads.begun.first().size(), 3);
        const auto stored = EssentialsClassService::shared().classWithIdentifier("7");
        QVERIFY(stored);
        QCOMPARE(stored->routines().size(), 3);
        // Routine 702's second exercise, 7022, carries the extra "Rest" column.
        QCOMPARE(stored->routines().at(1)->exercises().at(1)->columns().size(), 3);
    }

    void classWithoutPlaylistWritesNoPlaylistRows()
    {
        QVERIFY(storeSummary(7, day(10)));
        setDetail(ClassSpec{.playlist = 0});
        auto &engine = m_fixture->startEngine();

        QVERIFY(detailSync(engine).fulfilled);
        // With playlist 0 the playlist is never requested.
        QCOMPARE(requestPaths(m_server), QStringList{"/essentials/classes/7"});
        QCOMPARE(rows("EssentialsClass"), 1);
        QCOMPARE(rows("Playlist"), 0);
        QCOMPARE(rows("Track"), 0);
    }

    void skipAndRefetchRules_data()
    {
        QTest::addColumn<int>("storedClass"); // 0 none, 1 complete, 2 incomplete
        QTest::addColumn<bool>("entitled");
        QTest::addColumn<bool>("summaryMatches"); // summary date equals the stored class's
        QTest::addColumn<bool>("detailMatches");  // fetched date equals the stored class's
        QTest::addColumn<bool>("fetched");
        QTest::addColumn<bool>("written");
        // Expected outcomes: a complete current class is never fetched; an incomplete one is
        // fetched only when entitled; a class not stored is fetched and written without
        // entitlement; for a complete class a stale summary fetches, but only a newer detail date
        // is written.
        QTest::newRow("complete, current, entitled") << 1 << true << true << true << false << false;
        QTest::newRow("complete, current, not entitled")
            << 1 << false << true << true << false << false;
        QTest::newRow("incomplete, entitled, equal dates")
            << 2 << true << true << true << true << true;
        QTest::newRow("incomplete, not entitled, equal dates")
            << 2 << false << true << true << false << false;
        QTest::newRow("not stored") << 0 << false << false << false << true << true;
        QTest::newRow("complete, stale summary, detail unchanged")
            << 1 << false << false << true << true << false;
        QTest::newRow("complete, stale summary, detail newer")
            << 1 << false << false << false << true << true;
    }
    void skipAndRefetchRules()
    {
        QFETCH(int, storedClass);
        QFETCH(bool, entitled);
        QFETCH(bool, summaryMatches);
        QFETCH(bool, detailMatches);
        QFETCH(bool, fetched);
        QFETCH(bool, written);
        // Built first: a stale stored class would otherwise be queued at start-up as well.
        auto &engine = m_fixture->startEngine();
        const QDateTime storedDate = day(5);
        const QDateTime newer = day(6);
        // storeClass writes the title "Stored title", so "Server title" in the row shows that the
        // detail was written.
        if (storedClass != 0)
            QVERIFY(storeClass(7, storedDate, storedClass == 1));
        QVERIFY(storeSummary(7, summaryMatches ? storedDate : newer));
        if (entitled)
            QVERIFY(entitle());
        // detailMatches decides whether the fetched date equals the stored class's day 5 or is the
        // newer day 6.
        setDetail(ClassSpec{.updated = detailMatches ? storedDate : newer, .playlist = 0});

        QVERIFY(detailSync(engine).fulfilled);
        QCOMPARE(m_server.requests("/essentials/classes/7").size(), fetched ? 1 : 0);
        QCOMPARE(raw("EssentialsClass", "title", "7") == QStringLiteral("Server title"), written);
    }

    void failureWritesNothingAndTheNextSyncFetchesAgain_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("errorLines"); // "Error saving EssentialsClass records"
        QTest::newRow("playlist request fails") << "playlist" << 0;
        QTest::newRow("exercise save fails") << "exercise" << 1;
        QTest::newRow("class update fails") << "class" << 1;
        // errorLines 0 marks the failures that log no save error: the playlist request and the
        // mapping rows.
        QTest::newRow("a routine cannot be mapped") << "routine" << 0;
        QTest::newRow("an exercise list cannot be mapped") << "exercises" << 0;
        // Without a playlist the fetched detail goes straight to the save.
        QTest::newRow("a routine cannot be mapped, no playlist") << "routine, no playlist" << 0;
        QTest::newRow("an exercise list cannot be mapped, no playlist")
            << "exercises, no playlist" << 0;
        // The disk fills midway through the tree: SQLite rolls the whole transaction back, and
        // the statements after it must not commit one by one.
        QTest::newRow("disk full: page limit") << "page limit" << 1;
        QTest::newRow("disk full: small disk filled to the byte") << "small disk" << 1;
    }
    void failureWritesNothingAndTheNextSyncFetchesAgain()
    {
        QFETCH(QString, failure);
        QFETCH(int, errorLines);
        // This row swaps the fixture for one on a 4 MiB disk and skips when that disk cannot be
        // mounted.
        if (failure == "small disk") {
            m_fixture.reset();
            m_fixture.emplace(m_server, QJsonObject{}, 4 * 1024 * 1024);
            if (!m_fixture->disk()->isMounted())
                QSKIP(qPrintable(m_fixture->disk()->whyNot()));
            QVERIFY(m_fixture->isOpen());
        }
        // A stored complete class with an older tree; the summary says the server has news.
        QVERIFY(storeSummary(7, day(6)));
        setDetail(ClassSpec{.updated = day(5), .title = "Stored title", .routines = {701, 702}});
        auto &engine = m_fixture->startEngine();
        QVERIFY(detailSync(engine).fulfilled);
        // Cleared so that later counts see only the failing and the recovering sync.
        m_server.clearRequests();
        m_downloads.begun.clear();
        // Held before the failure, to prove afterwards that the in-memory records were not
        // changed.
        const auto held = EssentialsClassService::shared().classWithIdentifier("7");
        const auto heldRoutines = held->routines();
        QCOMPARE(heldRoutines.size(), 2);
        const auto heldExercises = heldRoutines.first()->exercises();

        // The new detail adds routine 703 and the playlist gains a fourth track.
        setDetail(ClassSpec{.updated = day(6), .routines = {701, 702, 703}});
        m_server.fixtures().set(
            "playlists", QJsonObject{{"playlists", QJsonArray{playlistJson(12, base(), 4)}}});
        if (failure == "playlist") {
            // Only the next playlist request fails; the recovering sync gets the playlist again.
            m_server.script("GET", "/playlists/12", {.status = 500, .times = 1});
        } else if (failure == "exercise") {
            // Exercise 7031 is the first exercise of the new routine 703, so only that new
            // exercise is refused.
            QVERIFY(EssentialsTestDatabase::execute(
                "CREATE TRIGGER refuse BEFORE INSERT ON EssentialsExercise "
                "WHEN NEW.identifier = '7031' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        } else if (failure == "class") {
            // Every update of a class row aborts, so the class's own update fails.
            QVERIFY(EssentialsTestDatabase::execute(
                "CREATE TRIGGER refuse BEFORE UPDATE ON EssentialsClass "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        } else if (failure == "page limit" || failure == "small disk") {
            // The new routine's guide is long: the tree needs pages the disk cannot give.
            QJsonObject detail =
                classDetailJson(ClassSpec{.updated = day(6), .routines = {701, 702, 703}});
            QJsonArray routines = detail.value("routines").toArray();
            QJsonObject third = routines.at(2).toObject();
            third.insert("guide", QJsonObject{{"name", "Long tips"},
                                              {"description", QString(40000, QLatin1Char('x'))}});
            routines.replace(2, third);
            detail.insert("routines", routines);
            m_server.fixtures().set("essentials", QJsonObject{{"classes", QJsonArray{detail}},
                                                              {"archived", QJsonArray{}}});
            if (failure == "page limit") {
                // The limit is set to the pages in use, so the database may not grow at all.
                const int pages = EssentialsTestDatabase::pageCount();
                QVERIFY(pages > 0);
                QVERIFY(EssentialsTestDatabase::execute(
                    QStringLiteral("PRAGMA max_page_count = %1").arg(pages)));
            } else {
                // Room for the journal of a statement or two, not for the whole tree: the disk
                // fills midway, as the playlist's rows are written.
                QVERIFY(m_fixture->disk()->fill(20 * 1024));
            }
        } else {
            // One bad element costs the whole list; storing the detail without it would
            // delete every stored routine (or exercise) as an orphan.
            const bool playlist = !failure.endsWith(QLatin1String("no playlist"));
            // The rows ending in "no playlist" send a detail with playlist 0.
            QJsonObject detail =
                classDetailJson(ClassSpec{.updated = day(6), .playlist = playlist ? 12 : 0});
            QJsonArray routines = detail.value("routines").toArray();
            if (failure.startsWith(QLatin1String("routine"))) {
                // A string where the second routine's object belongs.
                routines.replace(1, QStringLiteral("not a routine"));
            } else {
                QJsonObject first = routines.first().toObject();
                // An exercise with no id, in place of the first routine's list.
                first.insert("exercises", QJsonArray{QJsonObject{{"name", "no id"}}});
                routines.replace(0, first);
            }
            detail.insert("routines", routines);
            m_server.fixtures().set("essentials", QJsonObject{{"classes", QJsonArray{detail}},
                                                              {"archived", QJsonArray{}}});
        }
        // Log capture and the recorders start here, so only the failing sync's lines and notices
        // count.
        synctest::LogCapture log;
        NoticeRecorder classChanges(pt::RecordAnyChangeNotification, "EssentialsClass");
        NoticeRecorder trackChanges(pt::RecordAnyChangeNotification, "Track");
        NoticeRecorder routineChanges(pt::RecordAnyChangeNotification, "EssentialsRoutine");
        // Column and track counts before the failing sync, compared after it.
        const int columnsBefore = rows("EssentialsExerciseColumn");
        const int tracksBefore = rows("Track");

        QVERIFY(detailSync(engine).rejected);

        // The database keeps the old tree, memory matches it, and nobody hears of a change.
        QCOMPARE(raw("EssentialsClass", "title", "7"), QStringLiteral("Stored title"));
        // Two routines and the old column and track counts: no row of the new tree stayed.
        QCOMPARE(rows("EssentialsRoutine"), 2);
        QCOMPARE(rows("EssentialsExerciseColumn"), columnsBefore);
        QCOMPARE(rows("Track"), tracksBefore);
        QCOMPARE(held->title(), QStringLiteral("Stored title"));
        QCOMPARE(held->serverUpdatedAt(), day(5));
        // The held class still hands out the same routine records, and the first routine the same
        // exercises.
        QCOMPARE(held->routines(), heldRoutines);
        QCOMPARE(heldRoutines.first()->exercises(), heldExercises);
        const auto inMemory = EssentialsClassService::shared().classWithIdentifier("7");
        QVERIFY(inMemory);
        QCOMPARE(inMemory->title(), QStringLiteral("Stored title"));
        QCOMPARE(inMemory->serverUpdatedAt(), day(5));
        QCOMPARE(inMemory->routines().size(), 2);
        // The new routine 703 never reached the routine service.
        QVERIFY(!EssentialsRoutineService::shared().routineWithIdentifier("703"));
        QVERIFY(classChanges.notices().isEmpty());
        QVERIFY(trackChanges.notices().isEmpty());
        QVERIFY(routineChanges.notices().isEmpty());
        QVERIFY(m_downloads.begun.isEmpty());
        QCOMPARE(log.matching("Error saving EssentialsClass records").size(), errorLines);

        // Not skipped as current: the next request fetches and stores it.
        if (failure == "page limit")
            QVERIFY(EssentialsTestDatabase::execute("PRAGMA max_page_count = 1073741823"));
        if (failure == "small disk")
            m_fixture->disk()->makeRoom();
        // Dropped whichever row created it; IF EXISTS makes it harmless for the others.
        EssentialsTestDatabase::execute("DROP TRIGGER IF EXISTS refuse");
        setDetail(ClassSpec{.updated = day(6), .routines = {701, 702, 703}});
        QVERIFY(detailSync(engine).fulfilled);
        // Two requests: the failed sync and this one.
        QCOMPARE(m_server.requests("/essentials/classes/7").size(), 2);
        QCOMPARE(raw("EssentialsClass", "title", "7"), QStringLiteral("Server title"));
        QCOMPARE(rows("EssentialsRoutine"), 3);
        // The class held since before the failure is updated in place to day 6.
        QCOMPARE(held->serverUpdatedAt(), day(6));
        // Only the track that is new reaches the automatic download.
        QCOMPARE(m_downloads.begun.size(), 1);
        QCOMPARE(m_downloads.begun.first().size(), 1);
        // Tracks 501 to 503 were stored by the first sync, so only track 504 is new.
        QVERIFY(m_downloads.begun.first().first().url.path().endsWith("track-4.mp3"));
    }

    void shrinkingRoutineListDeletesTheOrphan()
    {
        QVERIFY(storeSummary(7, day(5)));
        // Four routines stored first; the second detail drops 702.
        setDetail(ClassSpec{.updated = day(5), .routines = {701, 702, 703, 704}, .playlist = 0});
        auto &engine = m_fixture->startEngine();
        QVERIFY(detailSync(engine).fulfilled);
        QCOMPARE(rows("EssentialsRoutine"), 4);

        QVERIFY(storeSummary(7, day(6)));
        setDetail(ClassSpec{.updated = day(6), .routines = {701, 703, 704}, .playlist = 0});
        QVERIFY(detailSync(engine).fulfilled);

        QCOMPARE(rows("EssentialsRoutine"), 3);
        QVERIFY(!raw("EssentialsRoutine", "title", "702"));
        // Positions follow the new list: 703 moves from 2 to 1, 704 from 3 to 2.
        QCOMPARE(raw("EssentialsRoutine", "position", "703"), QStringLiteral("1"));
        QCOMPARE(raw("EssentialsRoutine", "position", "704"), QStringLiteral("2"));
        QStringList order;
        for (const auto &routine :
             EssentialsClassService::shared().classWithIdentifier("7")->routines())
            order.append(routine->identifier());
        QCOMPARE(order, (QStringList{"701", "703", "704"}));
    }

    // The orphans of every table go in one statement each; a failure later in the tree brings
    // them back, rows and held records alike.
    void orphansComeBackWhenTheTreeRollsBack()
    {
        QVERIFY(storeSummary(7, day(5)));
        setDetail(ClassSpec{.updated = day(5), .routines = {701, 702, 703}, .playlist = 0});
        auto &engine = m_fixture->startEngine();
        QVERIFY(detailSync(engine).fulfilled);
        const auto heldRoutine = EssentialsRoutineService::shared().routineWithIdentifier("702");
        const auto heldExercise =
            EssentialsExerciseService::shared().exerciseWithIdentifier("7012");
        QVERIFY(heldRoutine && heldExercise);
        const int columnsBefore = rows("EssentialsExerciseColumn");

        // Routine 702 goes, 701 keeps one exercise of one column; the class update then fails.
        QJsonObject detail = classDetailJson(ClassSpec{.updated = day(6), .routines = {701, 703}});
        QJsonArray routines = detail.value("routines").toArray();
        QJsonObject first = routines.first().toObject();
        first.insert("exercises",
                     QJsonArray{QJsonObject{{"id", 7011}, {"exercise_cols", QJsonArray{"Only"}}}});
        routines.replace(0, first);
        detail.insert("routines", routines);
        // Without a playlist the detail goes straight to the save, where the trigger below aborts
        // the class update.
        detail.remove("playlist");
        m_server.fixtures().set(
            "essentials", QJsonObject{{"classes", QJsonArray{detail}}, {"archived", QJsonArray{}}});
        // Summary day 6 marks the stored day-5 class stale, so the detail is fetched.
        QVERIFY(storeSummary(7, day(6)));
        QVERIFY(EssentialsTestDatabase::execute("CREATE TRIGGER refuse BEFORE UPDATE ON "
                                                "EssentialsClass BEGIN SELECT RAISE(ABORT, "
                                                "'refused'); END"));
        NoticeRecorder routineChanges(pt::RecordAnyChangeNotification, "EssentialsRoutine");

        QVERIFY(detailSync(engine).rejected);
        QCOMPARE(rows("EssentialsRoutine"), 3);
        QCOMPARE(rows("EssentialsExercise"), 6);
        QCOMPARE(rows("EssentialsExerciseColumn"), columnsBefore);
        // The rollback brings back the held routine and exercise as stored, not only their rows.
        QVERIFY(heldRoutine->existsInDatabase());
        QVERIFY(heldExercise->existsInDatabase());
        // The record store hands out the same held instances again, not new ones.
        QCOMPARE(pt::RecordStore::instanceWithPrimaryKey<EssentialsRoutine>("702"), heldRoutine);
        QCOMPARE(pt::RecordStore::instanceWithPrimaryKey<EssentialsExercise>("7012"), heldExercise);
        QVERIFY(routineChanges.notices().isEmpty());

        EssentialsTestDatabase::execute("DROP TRIGGER IF EXISTS refuse");
        // With the trigger gone the same detail is saved: 702, the orphaned 7012 and column 7011_1
        // go, and 7011 keeps its one column "Only".
        QVERIFY(detailSync(engine).fulfilled);
        QCOMPARE(rows("EssentialsRoutine"), 2);
        QVERIFY(!heldRoutine->existsInDatabase());
        QVERIFY(!raw("EssentialsExercise", "routineIdentifier", "7012"));
        QVERIFY(!raw("EssentialsExerciseColumn", "value", "7011_1"));
        QCOMPARE(raw("EssentialsExerciseColumn", "value", "7011_0"), QStringLiteral("Only"));
        // Exercises of the deleted routine stay, as a deleted routine's always do.
        QVERIFY(raw("EssentialsExercise", "routineIdentifier", "7021"));
    }

    // An exercise the server now lists under another routine of the class keeps its row; the
    // cached lists of both routines go.
    void anExerciseMovedToAnotherRoutineKeepsItsRow()
    {
        QVERIFY(storeSummary(7, day(5)));
        setDetail(ClassSpec{.updated = day(5), .routines = {701, 702}, .playlist = 0});
        auto &engine = m_fixture->startEngine();
        QVERIFY(detailSync(engine).fulfilled);
        auto &exercises = EssentialsExerciseService::shared();
        QCOMPARE(exercises.exercisesWithRoutineIdentifier("701").size(), 2); // now cached
        QCOMPARE(exercises.exercisesWithRoutineIdentifier("702").size(), 2); // and this one
        const auto moved = exercises.exerciseWithIdentifier("7011");
        // Kept to show later that the moved row was updated, not deleted and inserted again.
        const QString created = *raw("EssentialsExercise", "createdAt", "7011");

        QJsonObject detail = classDetailJson(ClassSpec{.updated = day(6), .routines = {701, 702}});
        QJsonArray routines = detail.value("routines").toArray();
        QJsonObject first = routines.at(0).toObject();
        QJsonObject second = routines.at(1).toObject();
        QJsonArray secondExercises = second.value("exercises").toArray();
        for (const QJsonValue &exercise : first.value("exercises").toArray())
            secondExercises.append(exercise);
        second.insert("exercises", secondExercises);
        // Routine 701's exercises are appended after 702's own, leaving 701 with none.
        first.insert("exercises", QJsonArray{});
        routines = QJsonArray{first, second};
        detail.insert("routines", routines);
        detail.remove("playlist");
        m_server.fixtures().set(
            "essentials", QJsonObject{{"classes", QJsonArray{detail}}, {"archived", QJsonArray{}}});
        QVERIFY(storeSummary(7, day(6)));
        QVERIFY(detailSync(engine).fulfilled);

        QCOMPARE(rows("EssentialsExercise"), 4);
        QCOMPARE(raw("EssentialsExercise", "routineIdentifier", "7011"), QStringLiteral("702"));
        // Position 2 is third in 702's list, after 7021 and 7022.
        QCOMPARE(raw("EssentialsExercise", "position", "7011"), QStringLiteral("2"));
        QCOMPARE(raw("EssentialsExercise", "createdAt", "7011"), created);
        QCOMPARE(pt::RecordStore::instanceWithPrimaryKey<EssentialsExercise>("7011"), moved);
        // Both routines' cached lists were dropped: 701's is now empty and 702's lists all four.
        QVERIFY(exercises.exercisesWithRoutineIdentifier("701").isEmpty());
        QStringList order;
        for (const auto &exercise : exercises.exercisesWithRoutineIdentifier("702"))
            order.append(exercise->identifier());
        // Moved exercises keep their order, after the routine's own.
        QCOMPARE(order, (QStringList{"7021", "7022", "7011", "7012"}));
    }

    // Lookups made earlier count for a tree only when they went by its own identifiers: by any
    // others, every stored row the save would miss is looked up again.
    void lookupsByOtherIdentifiersAreMadeAgain()
    {
        QVERIFY(storeSummary(7, day(5)));
        setDetail(ClassSpec{.updated = day(5), .routines = {701, 702, 703}, .playlist = 0});
        auto &engine = m_fixture->startEngine();
        QVERIFY(detailSync(engine).fulfilled);
        const auto held = EssentialsClassService::shared().classWithIdentifier("7");
        QVERIFY(held);

        StoredClassTree stored;
        pt::RecordStore::inDatabase([&](pt::Database &) {
            // Routine 701 and its exercises only, and none of the guides.
            const StoredClassTree::Listed partial{"7", {"701"}, {}, {"7011", "7012"}};
            // of builds the tree from the held class and the partial lookup; the expected counts
            // show the rows that lookup missed were looked up again.
            stored = StoredClassTree::of(*held, StoredClassTree::lookUp(partial));
        });
        QVERIFY(stored.classRecord);
        // All three routines, six exercises and fifteen columns are found, and the guides of 701
        // and 703 though none were listed; nothing counts as an orphan.
        QCOMPARE(stored.routines.size(), 3);
        QCOMPARE(stored.exercises.size(), 6);
        QCOMPARE(stored.columns.size(), 15);
        QVERIFY(stored.guides.contains("routine_701"));
        QVERIFY(stored.guides.contains("routine_703"));
        QVERIFY(stored.orphanRoutines.isEmpty());
        QVERIFY(stored.orphanExercises.isEmpty());
        QVERIFY(stored.orphanColumns.isEmpty());
    }

private:
    // The server's URL with an empty path, the base of the playlist and artwork URLs.
    QString base() const { return m_server.url(QString()).toString(); }
    // Replaces the essentials fixture with this one class and an empty archived list.
    void setDetail(const ClassSpec &spec)
    {
        m_server.fixtures().set("essentials",
                                QJsonObject{{"classes", QJsonArray{classDetailJson(spec)}},
                                            {"archived", QJsonArray{}}});
    }

    BrandServer m_server;
    // Installed globally for the whole test case; init resets it for each test.
    FakeDownloads m_downloads;
    std::optional<synctest::SyncFixture> m_fixture;
};

QTEST_GUILESS_MAIN(TestDetailSync)
#include "tst_detailsync.moc"
