/*
 * Tests the program sync against a scripted fake brand server. Each test scripts replies for the
 * programs path, runs the sync once through syncOnce, and checks four things: the fulfilled list,
 * the requests the server received, the stored rows with their ordinals, and the delete notices.
 * init clears the server's scripts and requests and builds a fresh ApiTestEnvironment before every
 * test, and cleanup drops it. The cases cover mirroring the server's list, failed replies that
 * leave stored programs untouched, a row the database refuses, unknown identifiers, and the
 * exact-match lookup from master template to storyboard.
 */
#include "Api/ApiTestEnvironment.h"
#include "Membership/MembershipTestHelpers.h"
#include "Services/Program/ProgramService.h"
#include "Services/Program/TemplateService.h"

#include <QJsonArray>
#include <QTest>

using namespace pt;
using namespace pt::brandserver;

// Registering ScriptedReply as a metatype is what lets it be a QTest data column, as
// failedSyncKeepsStoredPrograms_data uses it through addColumn and QFETCH.
Q_DECLARE_METATYPE(pt::brandserver::ScriptedReply)

namespace {

const QString kProgramsPath = QStringLiteral("/customers/programs");

// Builds one program as the server sends it, with values derived from the id. For id 3 the name is
// "Program 3", customer_template_id is 30, the photo is .../3.png and the video is null.
QJsonObject program(qint64 id, const QString &masterTemplate = QStringLiteral("ESSENTIALS"))
{
    return QJsonObject{
        {"id", id},
        {"name", QStringLiteral("Program %1").arg(id)},
        {"master_template", masterTemplate},
        {"template_key", "TEMPLATE_C"},
        {"customer_template_id", id * 10},
        {"unlock_content",
         QJsonObject{{"title", QStringLiteral("Unlock %1").arg(id)},
                     {"body", "Members only"},
                     {"photo_url", QStringLiteral("https://cdn.test/%1.png").arg(id)},
                     {"video_url", QJsonValue::Null}}}};
}

// Wraps the array in the envelope a successful sync reads: result true and response.programs. The
// reply is served once (times = 1), so each later sync needs its own script.
ScriptedReply programsReply(const QJsonArray &programs)
{
    const QJsonObject body{{"result", true}, {"response", QJsonObject{{"programs", programs}}}};
    return ScriptedReply{.status = 200, .body = test::jsonBytes(body), .times = 1};
}

// Keeps the ids in the given order, so the server answers in exactly that order and the expected
// ordinals follow it.
ScriptedReply programsReply(const QList<qint64> &ids)
{
    QJsonArray programs;
    for (qint64 id : ids)
        programs.append(program(id));
    return programsReply(programs);
}

// settled comes from test::settle, fulfilled and identifiers from the then callback, and error
// from catchError. A failed sync therefore shows as settled but not fulfilled.
struct SyncOutcome
{
    bool settled = false;
    bool fulfilled = false;
    std::optional<Error> error;
    QStringList identifiers; // of the fulfilled list
};

// The callbacks capture outcome by reference, so settle and spin both run before the outcome is
// returned and read.
SyncOutcome syncOnce()
{
    SyncOutcome outcome;
    const auto promise = ProgramService().syncPrograms();
    promise.then([&](const ProgramList &list) {
        outcome.fulfilled = true;
        for (const ProgramPtr &p : list)
            outcome.identifiers.append(p->identifier());
    });
    promise.catchError([&](const std::optional<Error> &e) { outcome.error = e; });
    outcome.settled = test::settle(promise);
    test::spin();
    return outcome;
}

// Reads the raw identifier column of the Program table, without going through ProgramService.
QStringList storedIdentifiers()
{
    return test::columnValues(QStringLiteral("Program"), QStringLiteral("identifier"));
}

// The stored programs as the service reads them: identifier and ordinal, first to last.
QStringList orderedPrograms()
{
    QStringList entries;
    for (const ProgramPtr &p : ProgramService().programs())
        entries.append(QStringLiteral("%1@%2").arg(p->identifier()).arg(p->ordinal()));
    return entries;
}

} // namespace

class TestProgramSync : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The server is started once for the whole class, while init rebuilds the environment around
    // it for each test.
    void initTestCase() { QVERIFY(m_server.start()); }
    void init()
    {
        m_server.clearScripts();
        m_server.clearRequests();
        // The previous environment was already reset in cleanup, so each test gets a newly built
        // one.
        m_env.emplace(m_server);
    }
    void cleanup() { m_env.reset(); }

    void demoBrandProgramsAreStored()
    {
        const SyncOutcome outcome = syncOnce();
        QVERIFY(outcome.fulfilled);
        // The fulfilled list keeps the server's order 11 to 14, and the stored ordinals count from
        // 0 in that same order.
        QCOMPARE(outcome.identifiers, (QStringList{"11", "12", "13", "14"}));
        QCOMPARE(m_server.requests(kProgramsPath).size(), 1);
        QCOMPARE(orderedPrograms(), (QStringList{"11@0", "12@1", "13@2", "14@3"}));

        const ProgramPtr first = ProgramService().firstProgram();
        QVERIFY(first);
        QCOMPARE(first->identifier(), QStringLiteral("11"));
        QCOMPARE(first->masterTemplate(), QStringLiteral("ESSENTIALS"));
        QCOMPARE(first->templateKey(), QStringLiteral("TEMPLATE_A"));
        // The customer template id is compared as the string "7", so it is stored as text.
        QCOMPARE(first->customerTemplateIdentifier(), QStringLiteral("7"));
        QCOMPARE(first->unlockTitle(), QStringLiteral("Unlock every class"));
        // The artwork is compared with a URL on the fake server, so the stored value resolves to
        // the server's own address.
        QCOMPARE(first->unlockArtwork(), m_server.url(QStringLiteral("/media/unlock.png")));
        // The video is read straight from the column, which checks the stored value rather than an
        // accessor.
        QCOMPARE(test::columnValues("Program", "unlockVideo").value(0),
                 m_server.url(QStringLiteral("/media/videos/unlock.webm")).toString());

        const ProgramPtr second = ProgramService().programWithIdentifier(QStringLiteral("12"));
        QVERIFY(second->existsInDatabase());
        QVERIFY(second->unlockArtwork().isEmpty()); // null in the server's answer
    }

    // A sync makes the table mirror the server's list, keeping the rows it still names.
    void syncMirrorsTheServerList_data()
    {
        // before is synced first, server is the second answer, after is the expected "id@ordinal"
        // list, and deleted holds the identifiers seen in delete notices.
        QTest::addColumn<QList<qint64>>("before");
        QTest::addColumn<QList<qint64>>("server");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("deleted");

        using Ids = QList<qint64>;
        // With before empty, no priming sync runs, so the table is empty when the server's list
        // arrives.
        QTest::newRow("first sync")
            << Ids{} << Ids{3, 1, 2} << QStringList{"3@0", "1@1", "2@2"} << QStringList{};
        QTest::newRow("reorder") << Ids{1, 2} << Ids{2, 1} << QStringList{"2@0", "1@1"}
                                 << QStringList{};
        // Program 1 is deleted, 2 moves from ordinal 1 to 0, and 3 is added at ordinal 1.
        QTest::newRow("one gone, one new")
            << Ids{1, 2} << Ids{2, 3} << QStringList{"2@0", "3@1"} << QStringList{"1"};
        // An empty list from the server is still a success, and it deletes every stored program.
        QTest::newRow("empty list") << Ids{1, 2} << Ids{} << QStringList{} << QStringList{"1", "2"};
        QTest::newRow("unchanged")
            << Ids{1, 2} << Ids{1, 2} << QStringList{"1@0", "2@1"} << QStringList{};
    }
    void syncMirrorsTheServerList()
    {
        QFETCH(QList<qint64>, before);
        QFETCH(QList<qint64>, server);
        QFETCH(QStringList, after);
        QFETCH(QStringList, deleted);

        // The first sync is skipped when before is empty, because scripting an empty list would
        // still run a sync.
        if (!before.isEmpty()) {
            m_server.script("GET", kProgramsPath, programsReply(before));
            QVERIFY(syncOnce().fulfilled);
        }
        // The live records are taken before the second sync so that their identity can be compared
        // afterwards.
        const ProgramList kept = ProgramService().programs();
        test::spin(20);

        m_server.script("GET", kProgramsPath, programsReply(server));
        QStringList deletedNow;
        // The observer is added before the sync so that deletes made during it are caught, and it
        // collects every Program instance in each notice.
        const NotificationObserver observer = NotificationCenter::defaultCenter().addObserver(
            RecordDeleteNotification, [&](const Notification &notice) {
                for (const auto &p : RecordNotices::instancesOf<Program>(notice))
                    deletedNow.append(p->identifier());
            });
        const SyncOutcome outcome = syncOnce();
        QVERIFY(outcome.fulfilled);
        QStringList serverIds;
        for (qint64 id : server)
            serverIds.append(QString::number(id));
        QCOMPARE(outcome.identifiers, serverIds);
        QCOMPARE(orderedPrograms(), after);
        // Notices may arrive after the sync settles, so the comparison is retried for up to 2000
        // ms.
        QTRY_COMPARE_WITH_TIMEOUT(deletedNow, deleted, 2000);

        // Programs the server still names are the same live records, merged in place.
        for (const ProgramPtr &p : kept) {
            // The comparison is by pointer, so a match means the same record object, not just
            // equal values.
            if (serverIds.contains(p->identifier()))
                QVERIFY(ProgramService().programWithIdentifier(p->identifier()) == p);
        }
    }

    void failedSyncKeepsStoredPrograms_data()
    {
        QTest::addColumn<ScriptedReply>("reply");

        // Wraps any JSON in a 200 reply served once, so each failure row varies only the body.
        const auto body = [](const QJsonObject &object) {
            return ScriptedReply{.status = 200, .body = test::jsonBytes(object), .times = 1};
        };
        // A non-200 status fails the sync whatever the body holds.
        QTest::newRow("server error") << ScriptedReply{.status = 503, .body = "{}", .times = 1};
        QTest::newRow("result false")
            << body({{"result", false}, {"response", QJsonObject{{"programs", QJsonArray{}}}}});
        QTest::newRow("programs missing") << body({{"result", true}, {"response", QJsonObject{}}});
        QTest::newRow("programs not a list") << body(
            {{"result", true}, {"response", QJsonObject{{"programs", QJsonObject{{"id", 1}}}}}});
        // The first element is a valid program(3), yet the integer 4 after it fails the whole
        // sync, so nothing is stored and nothing is deleted.
        QTest::newRow("element not an object") << body(
            {{"result", true}, {"response", QJsonObject{{"programs", QJsonArray{program(3), 4}}}}});
    }
    void failedSyncKeepsStoredPrograms()
    {
        QFETCH(ScriptedReply, reply);
        // Programs 1 and 2 are stored first, so the test can check that they survive the failed
        // sync.
        m_server.script("GET", kProgramsPath, programsReply(QList<qint64>{1, 2}));
        QVERIFY(syncOnce().fulfilled);

        m_server.script("GET", kProgramsPath, reply);
        const SyncOutcome outcome = syncOnce();
        // A failure settles the promise without fulfilling it and leaves outcome.error empty.
        QVERIFY(outcome.settled);
        QVERIFY(!outcome.fulfilled);
        QVERIFY(!outcome.error);
        QCOMPARE(orderedPrograms(), (QStringList{"1@0", "2@1"}));
    }

    // One program the database refuses does not stop the rest of the list.
    void programWithoutRequiredValueIsLeftOut()
    {
        // Program 2 has no name, so the database refuses to save it.
        QJsonObject nameless = program(2);
        nameless.remove("name");
        m_server.script("GET", kProgramsPath,
                        programsReply(QJsonArray{program(1), nameless, program(3)}));
        const SyncOutcome outcome = syncOnce();
        QVERIFY(outcome.fulfilled);
        // The fulfilled list still holds all three programs, including the one that was not
        // stored.
        QCOMPARE(outcome.identifiers, (QStringList{"1", "2", "3"}));
        // Ordinals keep their list positions, so 3 is stored at 2, not 1, leaving a gap where 2
        // would have been.
        QCOMPARE(orderedPrograms(), (QStringList{"1@0", "3@2"}));
    }

    void unknownIdentifierGivesAnUnsavedProgram()
    {
        // No sync has run in this test, so the table is empty and the lookup can only build an
        // unsaved program.
        const ProgramPtr program = ProgramService().programWithIdentifier(QStringLiteral("77"));
        QVERIFY(program);
        QCOMPARE(program->identifier(), QStringLiteral("77"));
        QVERIFY(!program->existsInDatabase());
        QVERIFY(program->unlockTitle().isEmpty() && program->unlockBody().isEmpty());
        QVERIFY(program->unlockArtwork().isEmpty() && program->unlockVideo().isEmpty());
        QVERIFY(program->templateKey().isEmpty());
        QVERIFY(storedIdentifiers().isEmpty());
        // With nothing stored, firstProgram returns null.
        QVERIFY(!ProgramService().firstProgram());
    }

    void storyboardForTemplate_data()
    {
        QTest::addColumn<QString>("masterTemplate");
        QTest::addColumn<QString>("storyboard"); // empty: none

        // The lookup is an exact match: lower case, a trailing space, an unknown name or an empty
        // string all give no storyboard.
        QTest::newRow("ESSENTIALS") << "ESSENTIALS"
                                    << "Essentials";
        QTest::newRow("UNIVERSAL") << "UNIVERSAL"
                                   << "Universal";
        QTest::newRow("lower case") << "essentials"
                                    << "";
        QTest::newRow("padded") << "ESSENTIALS "
                                << "";
        QTest::newRow("other") << "CLASSIC"
                               << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void storyboardForTemplate()
    {
        QFETCH(QString, masterTemplate);
        QFETCH(QString, storyboard);
        // value_or(QString()) turns "none" into an empty string, matching the empty storyboard
        // column.
        QCOMPARE(
            TemplateService::storyboardForTemplateIdentifier(masterTemplate).value_or(QString()),
            storyboard);
    }

private:
    BrandServer m_server;
    // Held in an optional so it can be destroyed in cleanup and rebuilt in init for each test.
    std::optional<test::ApiTestEnvironment> m_env;
};

QTEST_GUILESS_MAIN(TestProgramSync)
#include "tst_programsync.moc"
