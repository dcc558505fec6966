/*
 * Tests the Essentials class detail screen against the in-process fake server, one fresh
 * ScreenFixture per test. Each test stores or syncs class data, pushes the detail screen onto a
 * shared navigation controller through showDetail, and checks the rows, the header model, server
 * requests, begun downloads, alerts and navigation. The server starts once for the whole process.
 * The fixture is rebuilt in init and destroyed in cleanup, after any playing audio has stopped.
 * Most checks poll with the QTRY macros because loads, fetches, blurs and syncs finish
 * asynchronously on other queues or later in the event loop.
 */
#include "EssentialsScreens/EssentialsScreenFixture.h"
#include "Platform/Core/Dispatch.h"
#include "Platform/Core/Logging.h"
#include "Platform/Core/RateLimiter.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Media/MoviePlayer.h"
#include "Platform/Net/ImageLoader/ImageLoader.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageEffects.h"
#include "Platform/UI/Indicators.h"
#include "Platform/UI/Label.h"
#include "Services/Account/AccountService.h"
#include "Services/Audio/AudioService.h"
#include "Templates/Essentials/Services/EssentialsClassService.h"
#include "Templates/Essentials/Services/EssentialsClassSummaryService.h"
#include "Templates/Essentials/View/Detail/EssentialsClassDetailController.h"
#include "Templates/Essentials/View/Detail/EssentialsDetailHeaderButton.h"
#include "Templates/Essentials/View/Detail/EssentialsDetailHeaderCell.h"
#include "Templates/Essentials/View/Detail/EssentialsDetailRoutineCellModel.h"
#include "Templates/Essentials/View/Exercise/EssentialsExerciseController.h"
#include "Utility/UI/ArtworkBackground.h"
#include "View/Audio/AudioPlaylistController.h"
#include "View/Audio/MovieController.h"
#include "tests/AudioService/FakeSharedPlayer.h"

#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>

using namespace essentialsscreens;
using detailtest::ClassSpec;
using pt::brandserver::BrandServer;
using synctest::day;

namespace {

// The header is taken to be the first row of the first section; if that row holds another type,
// QVariant::value yields a default-constructed header model, so the flags read false and the
// strings empty.
EssentialsDetailHeaderCellModel headerOf(const EssentialsClassDetailController &screen)
{
    return screen.dataModel().item({0, 0}).data.value<EssentialsDetailHeaderCellModel>();
}

// Row layout as a list of cell identifiers in data-model order, so a test can compare the whole
// layout or count one kind of row.
QStringList cellIdentifiers(const EssentialsClassDetailController &screen)
{
    QStringList identifiers;
    for (const pt::RowItem &row : screen.dataModel().items())
        identifiers.append(row.cellIdentifier);
    return identifiers;
}

} // namespace

// Each slot runs between init and cleanup, so each test starts with an empty catalogue except the
// default class, the single playlist 12 and no stored rows.
class TestClassDetail : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Only once per process: the fake server keeps listening across tests, and the run stops here
    // if it cannot start.
    void initTestCase() { QVERIFY(ScreenFixture::startServer(m_server)); }
    // The fixture's constructor empties the playlists and the catalogue, so the playlist and the
    // default class must be set after emplace, not before.
    void init()
    {
        m_fixture.emplace(m_server);
        // Playlist 12 is served with URLs under this server's base, so track requests come back to
        // the fake server.
        m_server.fixtures().set(
            "playlists",
            QJsonObject{{"playlists", QJsonArray{detailtest::playlistJson(12, base())}}});
        // The default spec gives the class detail the other tests rely on: id 7, three routines
        // and a guide, judging by the rows they count.
        setDetail(ClassSpec{});
    }
    // Audio is stopped first because the fixture's destructor waits for syncs and resets the
    // application, which must not happen while a playlist is still active.
    void cleanup()
    {
        if (AudioService::shared().activePlaylist())
            AudioService::shared().stop();
        m_fixture.reset();
    }

    // Only the summary is stored, so the screen can show just the summary's header, in its loading
    // state, until the fetched class arrives.
    void classNotStoredIsFetchedAndShownAWhileLater()
    {
        QVERIFY(detailtest::storeSummary(7, day(10)));
        auto *screen = showDetail("7");

        // At once: the summary's header alone, loading.
        QCOMPARE(cellIdentifiers(*screen), QStringList{EssentialsDetailHeaderCell::cellIdentifier});
        QVERIFY(headerOf(*screen).loading);
        QCOMPARE(headerOf(*screen).title, QStringLiteral("Summary"));
        QVERIFY(headerOf(*screen).duration.isEmpty());
        QVERIFY(!headerOf(*screen).showShare);

        // The class fetch also brings its playlist, so exactly these two paths show up, in this
        // order.
        QTRY_COMPARE(ScreenFixture::requestPaths(m_server),
                     (QStringList{"/essentials/classes/7", "/playlists/12"}));
        // The timer starts once both requests have been seen, so the elapsed time measures the
        // wait between the fetch and the rows being shown.
        QElapsedTimer sinceFetched;
        sinceFetched.start();
        // Five rows: the header, three routine rows and the guide row, as the counts below
        // confirm. The 10-second timeout leaves room above the 4.5-second lower bound.
        QTRY_COMPARE_WITH_TIMEOUT(screen->dataModel().totalRowCount(), 5, 10000);
        // The rows must not appear sooner than 4500 ms after the fetch; the elapsed value is
        // printed when the check fails.
        QVERIFY2(sinceFetched.elapsed() >= 4500,
                 qPrintable(QString::number(sinceFetched.elapsed())));
        QVERIFY(!headerOf(*screen).loading);
        QCOMPARE(headerOf(*screen).title, QStringLiteral("Server title"));
        QCOMPARE(
            cellIdentifiers(*screen).count(QStringLiteral("EssentialsDetailRoutineStandardCell")),
            3);
        QCOMPARE(cellIdentifiers(*screen).last(), QStringLiteral("EssentialsDetailGuideCell"));
        // No further requests were sent while waiting for the rows.
        QCOMPARE(ScreenFixture::requestPaths(m_server).size(), 2);
    }

    // While music plays the list ends above the mini player; once the playlist has ended
    // and the mini player has gone, the list reaches the bottom of the screen again.
    void theListFollowsTheMiniPlayer()
    {
        // Music playing before the screen appears makes the navigation toolbar (the mini player)
        // show from the start.
        FakeSharedPlayer music;
        music.startPlaying(1);
        QVERIFY(detailtest::storeSummary(7, day(10)));
        QVERIFY(detailtest::storeClass(7, day(10), true));
        auto *screen = showDetail("7");
        pt::NavigationController *navigation = screen->navigationController();
        QVERIFY(!navigation->isToolbarHidden());
        const int height = screen->view()->height();
        // geometry().bottom() is the last pixel row, so adding one gives the bottom edge; the list
        // must end 44 points above the view's bottom, the toolbar's height here.
        QCOMPARE(screen->tableView()->geometry().bottom() + 1, height - 44);

        // Checked without QTRY: reporting the stop must hide the toolbar and relayout the list
        // within this call.
        music.engine().report(pt::AudioEngineState::Stopped); // the last track has played out
        QVERIFY(navigation->isToolbarHidden());
        QCOMPARE(screen->view()->height(), height);
        QCOMPARE(screen->tableView()->geometry().bottom() + 1, height);

        // Playing again brings the toolbar back, and the list shrinks by the same 44 points.
        music.engine().report(pt::AudioEngineState::Playing);
        QCOMPARE(screen->tableView()->geometry().bottom() + 1, height - 44);
    }

    void failedFetchLeavesTheSummaryHeaderNotLoading()
    {
        QVERIFY(detailtest::storeSummary(7, day(10)));
        // The class fetch is scripted to fail, so only the stored summary is left to show.
        m_server.script("GET", "/essentials/classes/7", {.status = 500});
        auto *screen = showDetail("7");
        QTRY_VERIFY(!screen->isLoading());
        // A short spin lets any late rebuild run, so the single-row count below is the settled
        // state, not a moment before a reload.
        pt::test::spin(20);
        QCOMPARE(screen->dataModel().totalRowCount(), 1);
        QVERIFY(!headerOf(*screen).loading);
        QCOMPARE(headerOf(*screen).title, QStringLiteral("Summary"));
    }

    // A stored class that is complete and as recent as its summary (both day 10) is shown as it
    // is, and the server is never asked.
    void storedCompleteCurrentClassSendsNoRequest()
    {
        QVERIFY(detailtest::storeSummary(7, day(10)));
        QVERIFY(detailtest::storeClass(7, day(10), true));
        // Reading the class once loads it into the service's memory before the screen asks for it.
        QVERIFY(EssentialsClassService::shared().classWithIdentifier("7")); // in memory now
        auto *screen = showDetail("7");
        // The load on the global queue is loading for a moment while it reads the class.
        QTRY_VERIFY(!screen->isLoading());
        QTRY_COMPARE(cellIdentifiers(*screen),
                     QStringList{EssentialsDetailHeaderCell::cellIdentifier});
        QTRY_VERIFY(screen->detailLoaded());
        QVERIFY(!headerOf(*screen).loading);
        QCOMPARE(headerOf(*screen).title, QStringLiteral("Stored title"));
        // With no routines and no guide the header is the only row, so it is also the last.
        QVERIFY(headerOf(*screen).lastItem); // a class without routines or guide: one row
        // 300 ms gives a late fetch time to reach the server before the request log is checked.
        pt::test::spin(300);
        QVERIFY(ScreenFixture::requestPaths(m_server).isEmpty());
    }

    // The stored class is fetched when it is older than its summary (day 9 against day 10), or
    // when it is incomplete and the user is a member. A complete current class, or an incomplete
    // one for a non-member, is left as it is.
    void staleOrIncompleteClassIsFetched_data()
    {
        QTest::addColumn<bool>("entitled");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<int>("storedUpdateDay");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("current, complete") << true << true << 10 << false;
        QTest::newRow("current, incomplete, member") << true << false << 10 << true;
        QTest::newRow("current, incomplete, no member") << false << false << 10 << false;
        QTest::newRow("out of date") << false << true << 9 << true;
    }
    void staleOrIncompleteClassIsFetched()
    {
        QFETCH(bool, entitled);
        QFETCH(bool, complete);
        QFETCH(int, storedUpdateDay);
        QFETCH(bool, fetched);
        if (entitled)
            QVERIFY(detailtest::entitle());
        QVERIFY(detailtest::storeSummary(7, day(10)));
        QVERIFY(detailtest::storeClass(7, day(storedUpdateDay), complete));
        // The fetch fails on purpose: the stored class stays on screen, and only whether a request
        // was made is measured.
        m_server.script("GET", "/essentials/classes/7", {.status = 500});
        auto *screen = showDetail("7");
        QTRY_VERIFY(screen->detailLoaded());
        QTRY_VERIFY(!screen->isLoading());
        pt::test::spin(100);
        QCOMPARE(ScreenFixture::requestPaths(m_server).contains("/essentials/classes/7"), fetched);
        // The screen's own record of having asked must agree with the server's log in every row.
        QCOMPARE(screen->hasRequestedDetail(), fetched);
    }

    // Behind the rows: the blurred placeholder (its plain colour until that is made), then the
    // class artwork darkened and blurred. Both blurs are made off the main thread.
    void backgroundShowsThePlaceholderThenTheBlurredArtwork()
    {
        // The artwork URL is saved on the summary so the screen finds it on its first read, before
        // any class is fetched.
        QVERIFY(detailtest::storeSummary(7, day(10)));
        auto summary = EssentialsClassSummaryService::shared().summaryWithIdentifier("7");
        const QUrl artwork(base() + QStringLiteral("/artwork/class-7.png"));
        summary->setArtworkURL(artwork);
        QCOMPARE(summary->save(), pt::SaveResult::Succeeded);
        // Both placeholder images are computed before the screen exists, so the first background
        // can be compared with each.
        const QImage placeholderColour = ArtworkBackground::placeholderColour();
        const QImage blurredPlaceholder = ArtworkBackground::blurredPlaceholder();
        // Counts the blurs run on the main thread; the screen's blurs must all run elsewhere, so
        // the count has to stay zero.
        std::atomic_int onMainThread{0};
        pt::ImageEffects::setBlurObserver([&onMainThread] {
            if (pt::Dispatch::isMainThread())
                ++onMainThread;
        });
        // The scope guard removes the observer even when a check fails and returns early, so a
        // later test never calls into this test's dead stack.
        const auto stopWatching = qScopeGuard([] { pt::ImageEffects::setBlurObserver({}); });

        auto *screen = showDetail("7");
        const QImage first = screen->background()->image();
        // Which of the two images shows first depends on whether the placeholder blur has finished
        // yet, so either is accepted.
        QVERIFY(first == placeholderColour || first == blurredPlaceholder);
        QTRY_VERIFY(pt::ImageLoader::shared().cachedImage(artwork).has_value());
        // Waits until the loader has cached the artwork and the background has moved past both
        // placeholders.
        QTRY_VERIFY(screen->background()->image() != placeholderColour &&
                    screen->background()->image() != blurredPlaceholder);
        QCOMPARE(onMainThread.load(), 0);
        pt::ImageEffects::setBlurObserver({});
        // The shown image must equal the blurred artwork computed here from the same cached source
        // image.
        QCOMPARE(
            screen->background()->image(),
            ArtworkBackground::blurredArtwork(*pt::ImageLoader::shared().cachedImage(artwork)));
    }

    void headerRowHeightsAtPhoneWidth()
    {
        QVERIFY(detailtest::storeSummary(7, day(10)));
        // The failing fetch is delayed 1.5 s, so the header is still loading when its height is
        // measured at the 320-point width.
        m_server.script("GET", "/essentials/classes/7",
                        {.status = 500, .delay = std::chrono::milliseconds(1500)});
        auto *screen = showDetail("7");
        QCOMPARE(screen->tableView()->viewport()->width(), 320);
        QVERIFY(headerOf(*screen).loading);
        // At 320 points wide, the loading header measures 235 points.
        QCOMPARE(screen->heightForItem(screen->tableView(), {0, 0}), 235.0);

        // Neither Sync nor Play: a class without a playlist, not loading.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 5000);
        // Class 8 is stored complete with its summary, so it loads without a fetch and without a
        // playlist.
        QVERIFY(detailtest::storeClass(8, day(10), true));
        QVERIFY(detailtest::storeSummary(8, day(10)));
        QVERIFY(EssentialsClassService::shared().classWithIdentifier("8"));
        auto *other = showDetail("8");
        QTRY_VERIFY(other->detailLoaded());
        QVERIFY(!headerOf(*other).showSync && !headerOf(*other).showPlay);
        // Without the Sync and Play buttons the header is 44 points shorter, 191 instead of 235.
        QCOMPARE(other->heightForItem(other->tableView(), {0, 0}), 191.0);
    }

    void routineRowHeights()
    {
        // With the playlist set to 0, the routine rows carry no track line, which keeps their
        // height at the minimum.
        setDetail(ClassSpec{.playlist = 0});
        QVERIFY(syncDetail("7"));
        auto *screen = showDetail("7");
        QTRY_COMPARE(screen->dataModel().totalRowCount(), 5);
        // One line of title, no track: the 44-point minimum, plus one.
        QCOMPARE(screen->heightForItem(screen->tableView(), {0, 1}), 45.0);
        // heightForItem fills the height cache, and a memory warning must empty it completely.
        QVERIFY(screen->heightCache().count() > 0);
        pt::MemoryWarning::post();
        QCOMPARE(screen->heightCache().count(), 0);
    }

    void integratedPlaylistShowsTrackTitlesAndPlay()
    {
        QVERIFY(syncDetail("7"));
        const PlaylistPtr playlist = PlaylistService::shared().playlistWithIdentifier("12");
        QVERIFY(playlist);
        // With every file of the playlist present, the header offers Play and the playlist instead
        // of Sync.
        m_fixture->downloads.setAllPresent(playlist, true);
        auto *screen = showDetail("7");
        QTRY_VERIFY(screen->detailLoaded());
        const auto header = headerOf(*screen);
        QVERIFY(header.showPlay && header.showPlaylist && !header.showSync);
        const auto routine =
            screen->dataModel().item({0, 1}).data.value<EssentialsDetailRoutineCellModel>();
        QCOMPARE(routine.track, QStringLiteral("Track 1"));
        // The track title adds a line, so the routine row grows past the 45-point one-line height.
        QVERIFY(screen->heightForItem(screen->tableView(), {0, 1}) > 45.0);
        QTRY_VERIFY(screen->currentHeaderCell());
        QVERIFY(!screen->currentHeaderCell()->play()->isHidden());
        QCOMPARE(screen->currentHeaderCell()->playlist()->textLabel()->text(),
                 QStringLiteral("Play"));

        // Saves the whole window at phone size into the screenshots folder beside the test binary.
        QVERIFY(pt::Application::shared().keyWindow()->grab().save(
            QDir(screenshotDir()).filePath("class-detail-320x568.png")));

        // A click on the big button, as a member's: the player opens with the class's music.
        QVERIFY(detailtest::entitle());
        pt::Button *playButton = screen->currentHeaderCell()->play();
        // A widget-level click at the button's centre; the push it starts completes only after
        // finishTransition.
        QTest::mouseClick(playButton, Qt::LeftButton, {}, playButton->rect().center());
        auto *navigation = screen->navigationController();
        navigation->finishTransition();
        QCOMPARE(navigation->topViewController()->objectName(), QStringLiteral("Audio"));
        QCOMPARE(AudioService::shared().activePlaylist()->identifier(), QStringLiteral("12"));
    }

    void progressReachingOneTurnsSyncIntoPlay()
    {
        QVERIFY(syncDetail("7"));
        const PlaylistPtr playlist = PlaylistService::shared().playlistWithIdentifier("12");
        // Progress 0 of 1000 also marks every track as a held download, so the playlist counts as
        // under way and the header shows Sync in its syncing state.
        m_fixture->downloads.setProgress(playlist, 0, 1000);
        auto *screen = showDetail("7");
        QTRY_VERIFY(screen->detailLoaded());
        QTRY_VERIFY(screen->currentHeaderCell());
        QVERIFY(headerOf(*screen).showSync && !headerOf(*screen).showPlay);
        QVERIFY(headerOf(*screen).syncing);

        // Progress ticks are driven by hand; with nothing received yet, the button reads
        // "Waiting".
        screen->handleDownloadProgressUpdate();
        QTRY_COMPARE(screen->currentHeaderCell()->sync()->currentTitle(),
                     QStringLiteral("Waiting"));
        // Once part of a file has arrived (400 of 1000 bytes), the button reads "Syncing".
        m_fixture->downloads.setProgress(playlist, 400, 1000);
        screen->handleDownloadProgressUpdate();
        QTRY_COMPARE(screen->currentHeaderCell()->sync()->currentTitle(),
                     QStringLiteral("Syncing"));

        m_fixture->downloads.setAllPresent(playlist, true);
        // Clearing the held downloads is needed: while any stays held the playlist still counts as
        // syncing, even with all files present.
        m_fixture->downloads.files.heldDownloads.clear();
        m_fixture->downloads.setProgress(playlist, 1000, 1000);
        screen->handleDownloadProgressUpdate();
        QTRY_VERIFY(headerOf(*screen).showPlay);
        QVERIFY(!headerOf(*screen).showSync);

        // Back from another screen, the ticks still reach the header.
        auto *navigation = screen->navigationController();
        // With another screen on top, the detail screen has no current header cell for ticks to
        // reach.
        navigation->pushViewController(std::make_unique<pt::ViewController>(), false);
        QVERIFY(!screen->currentHeaderCell());
        // Once the screen is back on top, its header cell returns, so later ticks reach the header
        // again.
        navigation->popViewController(false);
        navigation->finishTransition();
        QVERIFY(screen->currentHeaderCell());
    }

    // Downloads that failed for good end the Sync: the header leaves "Waiting" for an active
    // "Sync", the member is told once (a full disk in its own words), and Sync downloads again.
    void failedSyncIsToldOnceAndSyncWorksAgain_data()
    {
        QTest::addColumn<bool>("lackOfSpace");
        QTest::addColumn<QString>("alertKind");
        QTest::newRow("disk full") << true << "no_space";
        QTest::newRow("server refused") << false << "failed";
    }
    // Reachability 1 is the Wi-Fi case (see cellularAlertAsksFirst), so no cellular question comes
    // before the downloads.
    void failedSyncIsToldOnceAndSyncWorksAgain()
    {
        QFETCH(bool, lackOfSpace);
        QFETCH(QString, alertKind);
        QVERIFY(detailtest::entitle());
        QVERIFY(syncDetail("7"));
        SharedData::shared().setValue(SharedData::ReachabilityKey, 1);
        const PlaylistPtr playlist = PlaylistService::shared().playlistWithIdentifier("12");
        m_fixture->downloads.setProgress(playlist, 0, 1000);
        auto *screen = showDetail("7");
        QTRY_VERIFY(screen->detailLoaded());
        QTRY_VERIFY(screen->currentHeaderCell());
        screen->handleDownloadProgressUpdate();
        QTRY_COMPARE(screen->currentHeaderCell()->sync()->currentTitle(),
                     QStringLiteral("Waiting"));
        QVERIFY(pt::AlertRecorder::history().isEmpty());

        // The held downloads are released and failures are queued; RecordingDownloads hands them
        // out on the next question and then forgets them.
        m_fixture->downloads.files.heldDownloads.clear();
        m_fixture->downloads.failures = {3, lackOfSpace};
        screen->handleDownloadProgressUpdate();
        // The failure alert appears once; its title, message and close button are the
        // kind-specific keys checked below.
        QTRY_COMPARE(pt::AlertRecorder::history().size(), 1);
        const pt::AlertOverlay *alert = pt::AlertRecorder::topAlert();
        QVERIFY(alert);
        const QString key = QStringLiteral("essentials.detail.sync.%1.alert.").arg(alertKind);
        QCOMPARE(alert->content().title, key + "title");
        QCOMPARE(alert->content().message, key + "message");
        QCOMPARE(alert->content().cancelButton, key + "close_button");
        QVERIFY(pt::AlertRecorder::tapTopAlert(0));
        // After the alert is closed, the syncing flag clears and the button returns to an active
        // "Sync".
        QTRY_VERIFY(!headerOf(*screen).syncing);
        QVERIFY(screen->currentHeaderCell());
        QCOMPARE(screen->currentHeaderCell()->sync()->currentTitle(), QStringLiteral("Sync"));
        QVERIFY(screen->currentHeaderCell()->sync()->isUserInteractionEnabled());
        // Another tick finds no failures left to announce, so the alert count stays at one.
        screen->handleDownloadProgressUpdate();
        QTRY_VERIFY(screen->currentHeaderCell());
        QCOMPARE(pt::AlertRecorder::history().size(), 1);

        // Sync works again: tapping it begins exactly one new batch of downloads.
        screen->currentHeaderCell()->sync()->tap();
        QCOMPARE(m_fixture->downloads.files.begun.size(), 1);
    }

    // Reachability 1 is Wi-Fi and 2 is cellular. The button column gives the alert button to tap
    // (0 closes, 1 allows cellular) or -1 where no alert is expected. allowedAfter is the cellular
    // option expected once the tracks start.
    void cellularAlertAsksFirst_data()
    {
        QTest::addColumn<int>("reachability");
        QTest::addColumn<int>("button"); // -1: no alert expected
        QTest::addColumn<bool>("allowedAfter");
        QTest::newRow("wifi") << 1 << -1 << false;
        QTest::newRow("cellular, close") << 2 << 0 << false;
        QTest::newRow("cellular, allow") << 2 << 1 << true;
    }
    void cellularAlertAsksFirst()
    {
        QFETCH(int, reachability);
        QFETCH(int, button);
        QFETCH(bool, allowedAfter);
        QVERIFY(detailtest::entitle());
        QVERIFY(syncDetail("7"));
        SharedData::shared().setValue(SharedData::ReachabilityKey, reachability);
        auto *screen = showDetail("7");
        QTRY_VERIFY(screen->detailLoaded());
        QVERIFY(screen->currentHeaderCell());
        QVERIFY(headerOf(*screen).showSync);

        screen->currentHeaderCell()->sync()->tap();
        if (button >= 0) {
            // While the cellular question is open, nothing has begun downloading yet.
            QVERIFY(m_fixture->downloads.files.begun.isEmpty());
            const pt::AlertOverlay *alert = pt::AlertRecorder::topAlert();
            QVERIFY(alert);
            QCOMPARE(alert->content().title, "essentials.detail.sync.cellular.alert.title");
            QCOMPARE(alert->content().message, "essentials.detail.sync.cellular.alert.message");
            QCOMPARE(alert->content().cancelButton,
                     "essentials.detail.sync.cellular.alert.close_button");
            QCOMPARE(alert->content().otherButtons,
                     QStringList{"essentials.detail.sync.cellular.alert.enable_cellular_button"});
            QVERIFY(pt::AlertRecorder::tapTopAlert(button));
        } else {
            QVERIFY(pt::AlertRecorder::history().isEmpty());
        }
        // Either way the tracks download; the option, when allowed, is stored first.
        QCOMPARE(m_fixture->downloads.files.begun.size(), 1);
        // One batch of three download requests begins.
        QCOMPARE(m_fixture->downloads.files.begun.first().size(), 3);
        // The option is recorded at the moment the downloads begin, which shows it is stored
        // before they start, not after.
        QCOMPARE(m_fixture->downloads.cellularAllowedAtBegin, QList<bool>{allowedAfter});
        // The choice persists under this user-defaults key; closing the alert leaves it false.
        QCOMPARE(pt::UserDefaults::standard().boolValue("v1_allowCellularDownloads"), allowedAfter);
    }

    // A real click: the press and release reach the button under the pointer through the
    // window, and the rebuild that Sync starts inside the button's tapped signal updates the
    // header cell in place instead of deleting the button while its release is delivered.
    void realClickOnSyncUpdatesTheHeaderInPlace()
    {
        QVERIFY(detailtest::entitle());
        QVERIFY(syncDetail("7"));
        SharedData::shared().setValue(SharedData::ReachabilityKey, 1);
        // Begun downloads stay held, so after the click the playlist counts as syncing and the
        // rebuild shows the syncing header.
        m_fixture->downloads.holdBegun = true;
        auto *screen = showDetail("7");
        QTRY_VERIFY(screen->detailLoaded());
        QTRY_VERIFY(screen->currentHeaderCell());
        QVERIFY(headerOf(*screen).showSync && !headerOf(*screen).syncing);
        // QPointers turn null if the header cell or the button is deleted during the click, which
        // the checks below would catch.
        QPointer<EssentialsDetailHeaderCell> header = screen->currentHeaderCell();
        QPointer<pt::Button> sync = header->sync();
        QWidget *window = sync->window();
        const QPoint at = sync->mapTo(window, sync->rect().center());
        // Confirms the button really is the widget under the pointer, so the window-level click
        // lands on it.
        QCOMPARE(window->childAt(at), sync.data());

        // The click goes through the window handle, so the press and the release travel the same
        // path as real input.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(m_fixture->downloads.files.begun.size(), 1);
        QVERIFY(headerOf(*screen).syncing); // rebuilt inside the click
        QVERIFY(header);
        QVERIFY(sync);
        // The table still holds the same header object at the first row: it was updated in place,
        // not replaced.
        QCOMPARE(screen->tableView()->cellForItem({0, 0}), header.data());
        // Lets work queued by the click run while the screen is still alive, before teardown.
        pt::test::spin(50);
    }

    void deletingTheClassShowsOneAlertThatPopsToTheRoot_data()
    {
        QTest::addColumn<bool>("summary");
        QTest::addColumn<bool>("detail");
        QTest::newRow("summary") << true << false;
        QTest::newRow("class") << false << true;
        QTest::newRow("both") << true << true;
    }
    // Each row removes the summary, the class, or both; every case must end in a single "content
    // not available" alert that leads back to the root.
    void deletingTheClassShowsOneAlertThatPopsToTheRoot()
    {
        QFETCH(bool, summary);
        QFETCH(bool, detail);
        QVERIFY(syncDetail("7"));
        QVERIFY(detailtest::storeSummary(8, day(10)));
        auto *screen = showDetail("7");
        QTRY_VERIFY(screen->detailLoaded());
        auto *navigation = screen->navigationController();

        // Another class going away is no concern of this screen.
        QCOMPARE(EssentialsClassSummaryService::shared().deleteSummary(
                     EssentialsClassSummaryService::shared().summaryWithIdentifier("8")),
                 pt::SaveResult::Succeeded);
        pt::test::spin(20);
        QVERIFY(pt::AlertRecorder::history().isEmpty());

        {
            // Both removals happen within one notification batch scope, so in the "both" row they
            // must still produce only one alert.
            pt::RecordNotificationBatch batch;
            if (summary)
                QCOMPARE(
                    EssentialsClassSummaryService::shared().summaryWithIdentifier("7")->remove(),
                    pt::SaveResult::Succeeded);
            if (detail)
                QCOMPARE(EssentialsClassService::shared().classWithIdentifier("7")->remove(),
                         pt::SaveResult::Succeeded);
        }
        QTRY_COMPARE(pt::AlertRecorder::history().size(), 1);
        // A further spin confirms that no second alert arrives late.
        pt::test::spin(20);
        QCOMPARE(pt::AlertRecorder::history().size(), 1);
        QCOMPARE(pt::AlertRecorder::history().first().title,
                 "essentials.detail.content_not_available_title");
        QCOMPARE(pt::AlertRecorder::history().first().cancelButton,
                 "essentials.detail.content_not_available_button");
        QVERIFY(pt::AlertRecorder::tapTopAlert(0));
        navigation->finishTransition();
        // Closing the alert pops everything above the root, leaving only the "Root" controller.
        QCOMPARE(navigation->viewControllers().size(), 1);
        QCOMPARE(navigation->topViewController()->objectName(), QStringLiteral("Root"));
    }

    void withoutMembershipTheGateLeadsToUnlock_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("play") << "play";
        QTest::newRow("sync") << "sync";
        QTest::newRow("routine") << "routine";
    }
    // Without membership, each action leads to the unlock screen for program "11", begins no
    // downloads and leaves the audio as it was.
    void withoutMembershipTheGateLeadsToUnlock()
    {
        QFETCH(QString, action);
        QVERIFY(syncDetail("7"));
        // Files are present only for "play", so the header offers Play there and Sync in the other
        // rows.
        m_fixture->downloads.setAllPresent(PlaylistService::shared().playlistWithIdentifier("12"),
                                           action == "play");
        const PlaylistPtr playingBefore = AudioService::shared().activePlaylist();
        auto *screen = showDetail("7");
        QTRY_VERIFY(screen->detailLoaded());
        auto *navigation = screen->navigationController();
        perform(*screen, action);
        navigation->finishTransition();

        auto *unlock =
            qobject_cast<EssentialsUnlockViewController *>(navigation->topViewController());
        QVERIFY(unlock);
        QCOMPARE(unlock->programIdentifier(), QStringLiteral("11"));
        QVERIFY(m_fixture->downloads.files.begun.isEmpty());
        QCOMPARE(AudioService::shared().activePlaylist(), playingBefore);
    }

    // One member signs out and another, whose own membership refresh fails, signs in on the
    // same data folder: the first member's membership does not open the class for the second.
    // The same member signing back in keeps theirs.
    void membershipStaysWithTheMemberItWasFetchedFor_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("unlock");
        const QString lapsed = QStringLiteral("lapsed@pulsetide.test");
        QTest::newRow("another member: play") << lapsed << "pulsetide-lapsed"
                                              << "play" << true;
        QTest::newRow("another member: sync") << lapsed << "pulsetide-lapsed"
                                              << "sync" << true;
        QTest::newRow("the same member again: play")
            << pt::test::ApiTestEnvironment::DemoEmail << pt::test::ApiTestEnvironment::DemoPassword
            << "play" << false;
    }
    // The demo account signs in first and holds a valid subscription. After sign-out, the
    // subscription refresh is scripted to fail, so the second sign-in can only see membership left
    // from before.
    void membershipStaysWithTheMemberItWasFetchedFor()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, button);
        QFETCH(bool, unlock);
        QVERIFY(pt::test::settle(AccountService().authenticateWithCleartextPassword(
            pt::test::ApiTestEnvironment::DemoEmail, pt::test::ApiTestEnvironment::DemoPassword)));
        QVERIFY(AccountService().hasAccountAndValidSubscription());
        AccountService().signout();
        m_server.script("GET", "/subscriptions/detail", {.status = 500, .body = "{}"});
        // The second sign-in itself must still succeed; only the membership refresh fails.
        const auto signIn = AccountService().authenticateWithCleartextPassword(email, password);
        QVERIFY(pt::test::settle(signIn));
        QVERIFY(signIn.isFulfilled());

        QVERIFY(syncDetail("7"));
        // Files present only for the "play" row, so the pressed button is visible in every row.
        m_fixture->downloads.setAllPresent(PlaylistService::shared().playlistWithIdentifier("12"),
                                           button == "play");
        const PlaylistPtr playingBefore = AudioService::shared().activePlaylist();
        auto *screen = showDetail("7");
        QTRY_VERIFY(screen->detailLoaded());
        QTRY_VERIFY(screen->currentHeaderCell());
        pt::Button *pressed = button == "play" ? screen->currentHeaderCell()->play()
                                               : screen->currentHeaderCell()->sync();
        QVERIFY(!pressed->isHidden());
        QWidget *window = pressed->window();
        const QPoint at = pressed->mapTo(window, pressed->rect().center());
        // The pressed button must be the widget under the pointer, so the window-level click
        // reaches it.
        QCOMPARE(window->childAt(at), pressed);
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
        auto *navigation = screen->navigationController();
        navigation->finishTransition();

        auto *unlockScreen =
            qobject_cast<EssentialsUnlockViewController *>(navigation->topViewController());
        // The unlock screen appears only for a different account; the same account again reaches
        // the player.
        QCOMPARE(unlockScreen != nullptr, unlock);
        if (unlock) {
            QVERIFY(m_fixture->downloads.files.begun.isEmpty());
            QCOMPARE(AudioService::shared().activePlaylist(), playingBefore);
        } else {
            QCOMPARE(navigation->topViewController()->objectName(), QStringLiteral("Audio"));
        }
    }

    void membersOpenRoutinesGuidesAndThePlayer()
    {
        QVERIFY(detailtest::entitle());
        QVERIFY(syncDetail("7"));
        m_fixture->downloads.setAllPresent(PlaylistService::shared().playlistWithIdentifier("12"),
                                           true);
        auto *screen = showDetail("7");
        QTRY_VERIFY(screen->detailLoaded());
        auto *navigation = screen->navigationController();

        // The third row is the second routine, whose identifier is 702.
        screen->tableView()->tapItem({0, 2});
        navigation->finishTransition();
        auto *exercise =
            qobject_cast<EssentialsExerciseController *>(navigation->topViewController());
        QVERIFY(exercise);
        QCOMPARE(exercise->classIdentifier(), QStringLiteral("7"));
        QCOMPARE(exercise->routineIdentifier(), QStringLiteral("702"));
        // A non-animated pop returns to the detail screen at once, before the next tap.
        navigation->popViewController(false);

        // The fifth row is the guide row, the last one.
        screen->tableView()->tapItem({0, 4});
        navigation->finishTransition();
        auto *guide =
            qobject_cast<EssentialsGuideViewController *>(navigation->topViewController());
        QVERIFY(guide);
        QCOMPARE(guide->guideIdentifier(), QStringLiteral("class_7"));
        navigation->popViewController(false);

        // play() called directly opens the player on playlist 12 for a member with all files
        // present.
        screen->play();
        navigation->finishTransition();
        QCOMPARE(navigation->topViewController()->objectName(), QStringLiteral("Audio"));
        QVERIFY(AudioService::shared().activePlaylist());
        QCOMPARE(AudioService::shared().activePlaylist()->identifier(), QStringLiteral("12"));
    }

    void openPlaylistOpensItsListAndPlaysNothing()
    {
        QVERIFY(detailtest::entitle());
        QJsonObject open = detailtest::playlistJson(12, base());
        // An OPEN playlist makes the header's playlist button read "Playlist" and open the list
        // instead of playing.
        open.insert("mode", "OPEN");
        m_server.fixtures().set("playlists", QJsonObject{{"playlists", QJsonArray{open}}});
        QVERIFY(syncDetail("7"));
        const PlaylistPtr playlist = PlaylistService::shared().playlistWithIdentifier("12");
        m_fixture->downloads.setAllPresent(playlist, true);
        const PlaylistPtr playingBefore = AudioService::shared().activePlaylist();
        auto *screen = showDetail("7");
        QTRY_VERIFY(screen->detailLoaded());
        QCOMPARE(screen->currentHeaderCell()->playlist()->textLabel()->text(),
                 QStringLiteral("Playlist"));

        screen->currentHeaderCell()->playlist()->tap();
        auto *navigation = screen->navigationController();
        navigation->finishTransition();
        auto *list = qobject_cast<AudioPlaylistController *>(navigation->topViewController());
        QVERIFY(list);
        QCOMPARE(list->playlistIdentifier(), QStringLiteral("12"));
        // Opening the list leaves whatever was playing before unchanged.
        QCOMPARE(AudioService::shared().activePlaylist(), playingBefore);
    }

    void watchPresentsTheRoutineVideosInOrder()
    {
        QJsonObject detail = detailtest::classDetailJson(ClassSpec{});
        QJsonArray routines = detail.value("routines").toArray();
        // Only routines 0 and 2 get videos; routine 1 has none, so it must be left out of what the
        // screen presents.
        for (int r : {0, 2}) {
            QJsonObject routine = routines.at(r).toObject();
            routine.insert("video_url", base() + QStringLiteral("/media/routine-%1.mp4").arg(r));
            routines.replace(r, routine);
        }
        detail.insert("routines", routines);
        m_fixture->setCatalogue(QJsonArray{detail});
        QVERIFY(syncDetail("7"));
        auto *screen = showDetail("7");
        QTRY_VERIFY(screen->detailLoaded());
        QVERIFY(headerOf(*screen).showWatch);

        // No membership asked: the videos are the class's preview.
        screen->currentHeaderCell()->watch()->tap();
        // The movie controller is presented over the root, not pushed, so it is looked up as the
        // presented controller.
        auto *movie = qobject_cast<MovieController *>(
            pt::Application::shared().rootViewController()->presentedViewController());
        QVERIFY(movie);
        // The URLs keep the routines' order and skip the routine without a video.
        QCOMPARE(movie->movieURLs(), (QList<QUrl>{QUrl(base() + "/media/routine-0.mp4"),
                                                  QUrl(base() + "/media/routine-2.mp4")}));
    }

    // A video the server names by a local path is not played: the player refuses it and
    // says why in the log, and nothing reaches the media framework.
    void aLocalFileWatchUrlPlaysNothing()
    {
        // The file really exists, so the refusal comes from the local-path rule, not from a
        // missing file.
        QTemporaryDir elsewhere;
        const QString path = elsewhere.filePath(QStringLiteral("clip.webm"));
        QFile clip(path);
        QVERIFY(clip.open(QIODevice::WriteOnly));
        clip.close();
        QJsonObject detail = detailtest::classDetailJson(ClassSpec{});
        QJsonArray routines = detail.value("routines").toArray();
        QJsonObject routine = routines.at(0).toObject();
        routine.insert("video_url", QUrl::fromLocalFile(path).toString());
        routines.replace(0, routine);
        detail.insert("routines", routines);
        m_fixture->setCatalogue(QJsonArray{detail});
        QVERIFY(syncDetail("7"));
        auto *screen = showDetail("7");
        QTRY_VERIFY(screen->detailLoaded());
        QStringList log;
        // The log is captured only after the screen has loaded, so the single expected line is the
        // player's refusal.
        pt::SystemLog::setCapture([&log](const QString &line) { log.append(line); });

        screen->currentHeaderCell()->watch()->tap();
        auto *movie = qobject_cast<MovieController *>(
            pt::Application::shared().rootViewController()->presentedViewController());
        QVERIFY(movie);
        QTRY_COMPARE(log, QStringList{QStringLiteral(
                              "playback failed with error description: Only web addresses and "
                              "the application's own videos can be played")});
        pt::SystemLog::setCapture({});
        // The media player never got a source, and nothing is playing.
        QVERIFY(movie->moviePlayer()->mediaPlayer()->source().isEmpty());
        QVERIFY(!movie->moviePlayer()->isPlaying());
    }

    void deletedSummaryNeverCrashesTheScreen()
    {
        QVERIFY(syncDetail("7"));
        auto *screen = showDetail("7");
        QTRY_VERIFY(screen->detailLoaded());
        // The summary is removed after the screen has loaded, so the calls below run with no
        // summary to read.
        QVERIFY(EssentialsClassSummaryService::shared().summaryWithIdentifier("7")->remove() ==
                pt::SaveResult::Succeeded);
        // Actions and reloads that read the summary find none.
        screen->populate();
        screen->showUnlock();
        QTRY_VERIFY(!screen->isLoading());
        // The header keeps the class identifier even with the summary gone.
        QCOMPARE(headerOf(*screen).identifier, QStringLiteral("7"));
    }

private:
    QString base() const { return m_fixture->base(); }

    // Replaces the catalogue with a single class built from the spec.
    void setDetail(const ClassSpec &spec)
    {
        m_fixture->setCatalogue(QJsonArray{detailtest::classDetailJson(spec)});
    }

    // Stores the class, its routines, guide and playlist as a detail sync does, then forgets
    // the requests it made.
    bool syncDetail(const QString &identifier)
    {
        if (!detailtest::storeSummary(identifier.toInt(), day(10)))
            return false;
        const auto promise =
            EssentialsSyncService::shared().syncClassDetailForIdentifier(identifier);
        if (!synctest::waitFor(promise) || !promise.isFulfilled())
            return false;
        // Lets the work queued by the sync settle before the log is cleared, so none of its
        // requests arrive afterwards.
        pt::test::spin(20);
        m_server.clearRequests();
        return true;
    }

    // The screen is pushed without animation onto the shared navigation controller, above a
    // recording "Root" controller, and the transition is finished before returning.
    EssentialsClassDetailController *showDetail(const QString &identifier)
    {
        pt::NavigationController *navigation = m_navigation;
        // m_navigation is a QPointer, so once the navigation controller is destroyed the next call
        // builds a fresh one.
        if (!navigation) {
            m_navigation = navigation =
                m_fixture->show(std::make_unique<pt::test::RecordingController>("Root", nullptr));
        }
        pt::Storyboard *essentials = pt::StoryboardRegistry::shared().storyboard("Essentials");
        // The screen is made from the "Essentials" storyboard's "Detail" segue, as the app itself
        // would make it.
        auto screen = essentials->instantiateSegueDestination(*essentials->segue("Detail"));
        auto *detail = qobject_cast<EssentialsClassDetailController *>(screen.get());
        // The identifier is set before the push, so the screen has it from the moment it appears.
        detail->setClassIdentifier(identifier);
        // The navigation controller takes ownership; the returned pointer stays valid only while
        // the screen is on its stack.
        navigation->pushViewController(std::move(screen), false);
        navigation->finishTransition();
        return detail;
    }

    // "routine" taps the first routine row, just below the header.
    static void perform(EssentialsClassDetailController &screen, const QString &action)
    {
        if (action == "play")
            screen.play();
        else if (action == "sync")
            screen.sync();
        else
            screen.tableView()->tapItem({0, 1});
    }

    // Declared before the fixture, which holds a reference to it, so the server is destroyed after
    // the fixture.
    BrandServer m_server;
    std::optional<ScreenFixture> m_fixture;
    QPointer<pt::NavigationController> m_navigation;
};

// The moc output is included because the Q_OBJECT test class is defined in this file.
QTEST_MAIN(TestClassDetail)
#include "tst_classdetail.moc"
