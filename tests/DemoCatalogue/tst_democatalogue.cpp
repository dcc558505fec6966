// The demo catalogue that `scripts/run` serves, through the application's own services: the
// demo member signs in, and a class of each exercise template syncs whole, lays its routine
// pages out in that template's rows and pairs every routine with a track of its music.
#include "Playlists/FakeDownloads.h"
#include "Services/Account/AccountService.h"
#include "Services/Playlist/PlaylistService.h"
#include "Services/Program/ProgramService.h"
#include "SummarySync/SyncTestSupport.h"
#include "Templates/Essentials/Services/EssentialsClassService.h"
#include "Templates/Essentials/View/Exercise/Rows/EssentialsExerciseItemBuilder.h"

#include <QTest>

using pt::brandserver::BrandServer;

namespace {

// Registers a fulfilment handler before waiting up to 30 seconds, so the result is true only when
// waitForSettled reports the promise settled and that handler ran; a rejected promise or a timeout
// gives false.
template <typename T> bool fulfils(const pt::Promise<T> &promise)
{
    bool fulfilled = false;
    promise.then([&fulfilled](auto &&...) { fulfilled = true; });
    return pt::test::waitForSettled(promise, 30000) && fulfilled;
}

} // namespace

class TestDemoCatalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        // Kept from the server's start so init can put the same essentials fixture back before
        // every data row.
        m_catalogue = m_server.fixtures().value(QStringLiteral("essentials"));
        QVERIFY(m_catalogue.isObject());
        PlaylistDownloads::install(&m_downloads); // no track files are fetched
    }
    void cleanupTestCase() { PlaylistDownloads::install(nullptr); }
    void init()
    {
        // A fresh SyncFixture for each data row, destroyed again in cleanup.
        m_fixture.emplace(m_server);
        QVERIFY(m_fixture->isOpen());
        m_server.fixtures().set(QStringLiteral("essentials"), m_catalogue);
    }
    void cleanup() { m_fixture.reset(); }

    void classOfEveryTemplateShowsItsRoutines_data()
    {
        QTest::addColumn<QString>("classId");
        QTest::addColumn<QString>("templateKey");
        QTest::addColumn<QString>("cell");
        // Each row pairs a demo class identifier with the template key of its program and the cell
        // identifier that template's exercise rows must carry.
        QTest::newRow("template A") << "1"
                                    << "TEMPLATE_A"
                                    << "EssentialsExerciseACell";
        QTest::newRow("template B") << "6"
                                    << "TEMPLATE_B"
                                    << "EssentialsExerciseBCell";
        QTest::newRow("template C") << "11"
                                    << "TEMPLATE_C"
                                    << "EssentialsExerciseCCell";
        QTest::newRow("template D") << "16"
                                    << "TEMPLATE_D"
                                    << "EssentialsExerciseDCell";
    }
    void classOfEveryTemplateShowsItsRoutines()
    {
        QFETCH(QString, classId);
        QFETCH(QString, templateKey);
        QFETCH(QString, cell);
        const AccountService accounts;
        // Sign-in, subscription and program sync each finish before the class detail sync starts,
        // and hasAccountAndValidSubscription must hold after the first two.
        QVERIFY(fulfils(accounts.authenticateWithCleartextPassword(
            QStringLiteral("demo@pulsetide.test"), QStringLiteral("pulsetide-demo"))));
        QVERIFY(fulfils(accounts.subscription()));
        QVERIFY(accounts.hasAccountAndValidSubscription());
        QVERIFY(fulfils(ProgramService().syncPrograms()));
        QVERIFY(fulfils(m_fixture->startEngine().syncClassDetailForIdentifier(classId)));

        const EssentialsClassPtr cls =
            EssentialsClassService::shared().classWithIdentifier(classId);
        QVERIFY(cls);
        QVERIFY(cls->complete());
        QCOMPARE(ProgramService().programWithIdentifier(cls->programIdentifier())->templateKey(),
                 templateKey);
        const PlaylistPtr playlist =
            PlaylistService::shared().playlistWithIdentifier(cls->playlistIdentifier());
        QVERIFY(playlist);
        QCOMPARE(playlist->mode(), QStringLiteral("INTEGRATED"));
        // One track per routine: the loop below looks each routine's track up by its position.
        QCOMPARE(playlist->tracks().size(), cls->routines().size());

        for (const EssentialsRoutinePtr &routine : cls->routines()) {
            const QByteArray where = routine->title().toUtf8();
            QVERIFY2(!routine->videoURL().isEmpty(), where);
            const TrackPtr track = EssentialsClassService::shared().trackForRoutine(routine);
            QVERIFY2(track, where);
            // A routine's position is a zero-based index into the playlist's tracks, so the
            // routine at position 2 must share its identifier with the third track.
            QCOMPARE(track->identifier(),
                     playlist->tracks().at(qsizetype(routine->position()))->identifier());

            qsizetype exercises = 0;
            // Dividers add no row of the template's cell, so only the other exercises are counted.
            for (const auto &exercise : routine->exercises())
                exercises += exercise->divider() ? 0 : 1;
            const QList<pt::RowItem> rows =
                EssentialsExerciseItemBuilder().itemsForRoutine(routine);
            // Rows with any other cell identifier are left out of the count, so the builder may
            // add them without breaking the comparison.
            const auto templateRows =
                std::count_if(rows.begin(), rows.end(), [&cell](const pt::RowItem &row) {
                    return row.cellIdentifier == cell;
                });
            // Without this, a routine of dividers only would pass with zero rows against zero
            // exercises.
            QVERIFY2(exercises > 0, where);
            QCOMPARE(templateRows, exercises);
        }
    }

private:
    BrandServer m_server; // the demo brand's own fixtures and media
    QJsonValue m_catalogue;
    // Installed as the global downloads in initTestCase and removed in cleanupTestCase, so it must
    // outlive every test function.
    FakeDownloads m_downloads;
    std::optional<synctest::SyncFixture> m_fixture;
};

QTEST_MAIN(TestDemoCatalogue)
#include "tst_democatalogue.moc"
