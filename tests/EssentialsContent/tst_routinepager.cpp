/*
 * Drives the exercise pager screen against a local brand server and a fresh test environment per
 * test. Each test stores a class through the fixture's storeClass, opens the pager at a position
 * with showPager, and then checks the header, the bar buttons, the track line, the play and watch
 * buttons, page turns by button, swipe and drag, the blurred artwork background and the mini
 * player dock. Routine identifiers are 101 plus the position, so position 1 shows routine "102"
 * under the title "2". Shared audio is stopped and the download fake uninstalled after every test,
 * so no test inherits another's playback or missing files.
 */
#include "ContentTestEnvironment.h"
#include "PagerFixture.h"
#include "Platform/Core/Dispatch.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageEffects.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationBar.h"
#include "Services/Audio/AudioService.h"
#include "Templates/Essentials/View/Exercise/EssentialsExerciseController.h"
#include "Templates/Essentials/View/Exercise/EssentialsExerciseDetailController.h"
#include "Templates/Essentials/View/Guide/EssentialsGuideViewController.h"
#include "Utility/UI/ArtworkBackground.h"
#include "View/Audio/AudioDock.h"
#include "View/Audio/MovieController.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <atomic>
#include <typeinfo>

using namespace pt;
using namespace pt::test;
using namespace pagerfixture;

class TestRoutinePager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The shared player plays into nothing.
        qputenv("PT_AUDIO_SINK", "fakesink sync=true");
        // The server is started once and serves every test; each environment is built against it
        // in init.
        QVERIFY(m_server.start());
    }
    void init()
    {
        // A new environment per test, so views, image loads and opened URLs from one test never
        // reach the next.
        m_env.emplace(m_server);
        // The pager asks this fake whether playlist files are downloaded; tests control the answer
        // through its missing set.
        PlaylistDownloads::install(&m_downloads);
        // Cleared so that a file marked missing by an earlier data row does not hide play in this
        // one.
        m_downloads.missing.clear();
    }
    void cleanup()
    {
        // AudioService is a shared singleton that outlives the environment, so a playlist started
        // by a test is stopped before its screens are torn down.
        AudioService::shared().stop();
        m_env.reset();
        // Uninstalled so the lookup is not left pointing at the fake once the test has ended.
        PlaylistDownloads::install(nullptr);
    }

    // Each row gives the class size, the opened position and the expected header; for example
    // "last of three" opens position 2 of 3, so the title is "3", prev is enabled and next is not.
    void headerAndButtonsFollowThePosition_data()
    {
        QTest::addColumn<int>("routines");
        QTest::addColumn<int>("opened");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("prevEnabled");
        QTest::addColumn<bool>("nextEnabled");
        QTest::newRow("first of three") << 3 << 0 << "1" << false << true;
        QTest::newRow("middle") << 3 << 1 << "2" << true << true;
        QTest::newRow("last of three") << 3 << 2 << "3" << true << false;
        QTest::newRow("a single routine") << 1 << 0 << "1" << false << false;
    }
    void headerAndButtonsFollowThePosition()
    {
        QFETCH(int, routines);
        QFETCH(int, opened);
        QFETCH(QString, title);
        QFETCH(bool, prevEnabled);
        QFETCH(bool, nextEnabled);
        storeClass({.routines = routines});
        EssentialsExerciseController *pager = showPager(opened);
        QCOMPARE(pager->navigationItem()->title(), title);
        // The routine title counts from 101: opened 1 gives "Routine 102".
        QCOMPARE(pager->routineTitle()->text(), QStringLiteral("Routine %1").arg(101 + opened));
        QCOMPARE(pager->prev()->isEnabled(), prevEnabled);
        QCOMPARE(pager->next()->isEnabled(), nextEnabled);
        QCOMPARE(pager->visiblePage()->index(), quint64(opened));
        QCOMPARE(pager->visiblePage()->routineIdentifier(), QString::number(101 + opened));
        // No page before the first or after the last.
        QCOMPARE(pager->pageBefore(pager->pageController(), pager->visiblePage()) != nullptr,
                 prevEnabled);
        // The data source must agree with the buttons: a page exists after the visible one exactly
        // when next is enabled.
        QCOMPARE(pager->pageAfter(pager->pageController(), pager->visiblePage()) != nullptr,
                 nextEnabled);
        // An index equal to the routine count is one past the last page, so no controller may be
        // made for it.
        QVERIFY(!pager->controllerForIndex(quint64(routines)));
    }

    void barItemsAreSpaceNextPrevious()
    {
        storeClass({});
        EssentialsExerciseController *pager = showPager(0);
        const QList<BarButtonItem *> items = pager->navigationItem()->rightBarButtonItems();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0]->kind(), BarButtonItem::Kind::FixedSpace);
        // A fixed space of negative width is expected ahead of the two buttons.
        QCOMPARE(items[0]->width(), -16.0);
        QCOMPARE(items[1]->customView(), pager->next());
        QCOMPARE(items[2]->customView(), pager->prev());
        QCOMPARE(pager->prev()->currentTitle(), QStringLiteral("⏮"));
        QCOMPARE(pager->next()->currentTitle(), QStringLiteral("⏭"));
        // prev stands left of next.
        const QList<QWidget *> shown =
            pager->navigationController()->navigationBar()->rightItemWidgets();
        QVERIFY(shown.indexOf(pager->prev()) < shown.indexOf(pager->next()));
    }

    // The duration is shown as minutes and seconds without an hour field: 125 s gives "2:05" and
    // 3725 s gives 62 min 5 s, "62:05". A zero duration drops the time, and an empty title empties
    // the whole line even when a duration exists.
    void trackLine_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("hasTrack");
        QTest::addColumn<QString>("expected");
        QTest::newRow("title and duration") << "Warm Up" << 125 << true << "Warm Up 2:05";
        QTest::newRow("over an hour") << "Long" << 3725 << true << "Long 62:05";
        QTest::newRow("no duration: title alone") << "Warm Up" << 0 << true << "Warm Up";
        QTest::newRow("no title") << "" << 125 << true << "";
        QTest::newRow("no track") << "" << 0 << false << "";
    }
    void trackLine()
    {
        QFETCH(QString, title);
        QFETCH(int, seconds);
        QFETCH(bool, hasTrack);
        QFETCH(QString, expected);
        storeClass({});
        EssentialsExerciseController *pager = showPager(0);
        // Left null when hasTrack is false, so setPageTrack is also checked with no track at all.
        TrackPtr track;
        if (hasTrack) {
            track = RecordStore::make<Track>();
            track->setTitle(title);
            track->setDurationSeconds(quint64(seconds));
        }
        pager->setPageTrack(track);
        QCOMPARE(pager->routineTrack()->text(), expected);
    }

    // Play shows only in INTEGRATED mode, and only while no track file is reported missing; OPEN,
    // NONE and an empty mode hide it and leave the track line empty. In the short row play still
    // shows, but the track line is empty.
    void playShownOnlyForAnIntegratedPlaylistWithEveryFile_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("tracks");
        QTest::addColumn<bool>("fileMissing");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("trackLine");
        QTest::newRow("integrated, files present")
            << "INTEGRATED" << -1 << false << true << "Track 2 1:02";
        QTest::newRow("integrated, a file missing")
            << "INTEGRATED" << -1 << true << false << "Track 2 1:02";
        QTest::newRow("open") << "OPEN" << -1 << false << false << "";
        QTest::newRow("none") << "NONE" << -1 << false << false << "";
        QTest::newRow("no playlist") << "" << -1 << false << false << "";
        QTest::newRow("integrated, a track short") << "INTEGRATED" << 2 << false << true << "";
    }
    void playShownOnlyForAnIntegratedPlaylistWithEveryFile()
    {
        QFETCH(QString, mode);
        QFETCH(int, tracks);
        QFETCH(bool, fileMissing);
        QFETCH(bool, shown);
        QFETCH(QString, trackLine);
        if (fileMissing)
            m_downloads.missing.insert(trackUrl(2));
        storeClass({.playlistMode = mode, .tracks = tracks});
        EssentialsExerciseController *pager = showPager(1);
        QCOMPARE(pager->play()->isVisibleTo(pager->header()), shown);
        QCOMPARE(pager->routineTrack()->text(), trackLine);

        // The header reflects the files as of its last filling: a page turn fills it again.
        if (!fileMissing)
            return;
        // Once the file is back, play stays hidden: the header is not refilled until something
        // refills it.
        m_downloads.missing.clear();
        QVERIFY(!pager->play()->isVisibleTo(pager->header()));
        // Turning to the next page refills the header, which now finds every file present.
        pager->nextTapped();
        QVERIFY(pager->play()->isVisibleTo(pager->header()));
    }

    void playStartsTheMusicAtTheRoutineAndOpensThePlayer()
    {
        // With 4 routines and position 2 open, play must start the class playlist at track index
        // 2, the routine's own position.
        storeClass({.routines = 4});
        EssentialsExerciseController *pager = showPager(2);
        NavigationController *navigation = pager->navigationController();
        QVERIFY(pager->play()->isVisibleTo(pager->header()));
        pager->play()->tap();
        const PlaylistPtr active = AudioService::shared().activePlaylist();
        QVERIFY(active);
        QCOMPARE(active->identifier(), QStringLiteral("9"));
        QCOMPARE(AudioService::shared().currentTrackIndex(), quint64(2));
        // Play both starts the music and pushes the player, leaving the pager under "Audio".
        QCOMPARE(ContentTestEnvironment::stackNames(navigation),
                 (QStringList{"EssentialsExerciseController", "Audio"}));
    }

    void watchPlaysOnlyTheRoutineVideo()
    {
        // Only position 1 (routine 102) carries a video, so watch is hidden on page 0 and appears
        // after one turn.
        storeClass({.routines = 3, .routinesWithVideo = {1}});
        EssentialsExerciseController *pager = showPager(0);
        QVERIFY(pager->watch()->isHidden());
        pager->nextTapped();
        QVERIFY(!pager->watch()->isHidden());
        pager->watch()->tap();
        auto *movie = qobject_cast<MovieController *>(
            Application::shared().rootViewController()->presentedViewController());
        QVERIFY(movie);
        // The movie gets only that routine's video, not every video in the class.
        QCOMPARE(movie->movieURLs(),
                 QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:9/media/routine-102.mp4"))});
    }

    // Pages are made once and cached: after turning away and back, the same controller object is
    // visible and returned by controllerForIndex(0). Taps past either end change nothing.
    void buttonsTurnPagesAndCachePages()
    {
        storeClass({.routines = 3});
        EssentialsExerciseController *pager = showPager(0);
        EssentialsExerciseDetailController *first = pager->visiblePage();
        pager->nextTapped();
        QCOMPARE(pager->visiblePage()->index(), quint64(1));
        QCOMPARE(pager->navigationItem()->title(), QStringLiteral("2"));
        QCOMPARE(pager->routineIdentifier(), QStringLiteral("102"));
        pager->nextTapped();
        // Next is already disabled on the last page, so this extra tap must not move or wrap.
        pager->nextTapped(); // past the last: nothing
        QCOMPARE(pager->visiblePage()->index(), quint64(2));
        QVERIFY(!pager->next()->isEnabled());
        pager->previousTapped();
        pager->previousTapped();
        pager->previousTapped();               // before the first: nothing
        QCOMPARE(pager->visiblePage(), first); // made once, kept
        QCOMPARE(pager->controllerForIndex(0), first);
        QCOMPARE(pager->navigationItem()->title(), QStringLiteral("1"));
    }

    // A swipe turns the page or, given up short, leaves it; either way the header ends up
    // describing the page on screen.
    void swipesKeepTheHeaderOnTheVisiblePage_data()
    {
        // dx is the horizontal drag: negative drags left and turns forward. From page 1, -200
        // completes to page 2, +200 completes back to page 0, and -60 falls short and stays on
        // page 1.
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("visible");
        QTest::newRow("completed forward") << -200 << 2;
        QTest::newRow("completed back") << 200 << 0;
        QTest::newRow("cancelled half-way") << -60 << 1;
    }
    void swipesKeepTheHeaderOnTheVisiblePage()
    {
        QFETCH(int, dx);
        QFETCH(int, visible);
        storeClass({.routines = 3});
        EssentialsExerciseController *pager = showPager(1);
        // Something else changed the header meanwhile; the end of the turn sets it right.
        pager->navigationItem()->setTitle(QStringLiteral("stale"));
        pager->routineTitle()->setText(QStringLiteral("stale"));
        QWidget *pages = pager->pageController()->view();
        const QPoint start(pages->width() / 2, pages->height() / 2);
        // Press and release go straight to the page controller's view, with no moves in between.
        QTest::mousePress(pages, Qt::LeftButton, {}, start);
        QTest::mouseRelease(pages, Qt::LeftButton, {}, start + QPoint(dx, 0));
        // QTRY because the turn finishes asynchronously after the release.
        QTRY_COMPARE(pager->visiblePage()->index(), quint64(visible));
        QTRY_COMPARE(pager->navigationItem()->title(), QString::number(visible + 1));
        QCOMPARE(pager->routineTitle()->text(), QStringLiteral("Routine %1").arg(101 + visible));
        QCOMPARE(pager->routineIdentifier(), QString::number(101 + visible));
    }

    // The member's drags as the window delivers them, to the row under the pointer: a drag
    // across any row turns the page as one over the blank space below the rows does, and
    // leaves no row pressed; the guide row opens its guide only for a press and release
    // without a drag.
    void dragsAcrossTheRowsTurnThePage_data()
    {
        // Row 0 is the exercise row and row 2 the guide row, in the order pageShowsTheRoutineRows
        // checks.
        QTest::addColumn<int>("row"); // -1: the blank space below the last row
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("visible");
        QTest::addColumn<bool>("guideOpens");
        const QList<std::pair<const char *, int>> places{
            {"exercise row", 0}, {"guide row", 2}, {"blank space", -1}};
        for (const auto &[place, row] : places) {
            // addRow formats each name from the place, giving rows such as "guide row, forward"
            // and "blank space, given up short".
            QTest::addRow("%s, forward", place) << row << -200 << 2 << false;
            QTest::addRow("%s, back", place) << row << 200 << 0 << false;
            QTest::addRow("%s, given up short", place) << row << -60 << 1 << false;
        }
        // A press and release with no movement (dx 0) on the guide row stays on page 1 and opens
        // the guide.
        QTest::newRow("guide row, tap") << 2 << 0 << 1 << true;
    }
    void dragsAcrossTheRowsTurnThePage()
    {
        QFETCH(int, row);
        QFETCH(int, dx);
        QFETCH(int, visible);
        QFETCH(bool, guideOpens);
        storeClass({.routines = 3});
        EssentialsExerciseController *pager = showPager(1);
        NavigationController *navigation = pager->navigationController();
        EssentialsExerciseDetailController *page = pager->visiblePage();
        // Row views exist only after the page has populated and committed its table updates.
        QVERIFY(waitForRows(page));
        pt::NodeTableView *table = page->tableView();
        // Events go to the window handle rather than to a widget, so the window routes them to
        // whatever lies under the pointer, as real input would.
        QWidget *window = pager->view()->window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Rightward drags start at 60 and leftward ones at 260, so both directions cover the same
        // stretch from 60 to 260.
        const int x = dx > 0 ? 60 : 260;
        QPoint start;
        if (row >= 0) {
            QWidget *rowView = table->viewForRow({0, row});
            QVERIFY(rowView);
            start = rowView->mapTo(window, QPoint(x, rowView->height() / 2));
        } else {
            // For the blank space, the start point lies midway between the bottom of the last row
            // and the bottom of the page view, both mapped into window coordinates.
            QWidget *last = table->viewForRow({0, table->numberOfRows(0) - 1});
            const int below = last->mapTo(window, QPoint(0, last->height())).y();
            start = QPoint(x, (below + page->view()->mapTo(window, QPoint(0, 0)).y() +
                               page->view()->height()) /
                                  2);
            // Guards the computed point: it must really lie below the rows, or the row would be
            // the one receiving the drag.
            QVERIFY(start.y() > below);
        }
        QWindow *handle = window->windowHandle();
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        // The press must highlight the guide row first, so that the later check that no highlight
        // remains actually tests something.
        if (row == 2)
            QVERIFY(table->nodeForRow({0, 2})->isHighlighted());
        // Five moves of a fifth each: for dx -200 the pointer goes to -40, -80, -120, -160 and
        // -200, like a real drag rather than a jump.
        for (int step = 1; step <= 5; ++step)
            QTest::mouseMove(handle, start + QPoint(dx * step / 5, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(dx, 0));

        QTRY_COMPARE(pager->visiblePage()->index(), quint64(visible));
        QTRY_COMPARE(pager->navigationItem()->title(), QString::number(visible + 1));
        // No row may stay highlighted after any drag or tap.
        QVERIFY(!table->nodeForRow({0, 2})->isHighlighted());
        if (guideOpens) {
            QVERIFY(qobject_cast<EssentialsGuideViewController *>(navigation->topViewController()));
        } else {
            // A drag must neither push the guide nor leave the guide row selected.
            QCOMPARE(navigation->topViewController(), pager);
            QVERIFY(!table->nodeForRow({0, 2})->isSelected());
        }
    }

    // Pushing and popping another screen must leave the pager on the page it was showing, with a
    // matching header.
    void comingBackShowsThePageThatWasLeft()
    {
        storeClass({.routines = 4});
        EssentialsExerciseController *pager = showPager(0);
        NavigationController *navigation = pager->navigationController();
        pager->nextTapped();
        pager->nextTapped();
        QCOMPARE(pager->visiblePage()->index(), quint64(2));
        auto guide = StoryboardRegistry::shared()
                         .storyboard(QStringLiteral("Essentials"))
                         ->instantiateViewController(QStringLiteral("Guide"));
        navigation->pushViewController(std::move(guide), false);
        navigation->popViewController(false);
        QCOMPARE(navigation->topViewController(), pager);
        QCOMPARE(pager->visiblePage()->index(), quint64(2));
        QCOMPARE(pager->navigationItem()->title(), QStringLiteral("3"));
        QCOMPARE(pager->routineTitle()->text(), QStringLiteral("Routine 103"));
    }

    // A failed download answers with a null image and must end in the blurred placeholder rather
    // than the artwork.
    void backgroundIsTheBlurredArtwork_data()
    {
        QTest::addColumn<bool>("downloaded");
        QTest::newRow("class artwork") << true;
        QTest::newRow("download failed: placeholder") << false;
    }
    void backgroundIsTheBlurredArtwork()
    {
        QFETCH(bool, downloaded);
        storeClass({});
        EssentialsExerciseController *pager = showPager(0);
        const QUrl artwork(QStringLiteral("http://127.0.0.1:9/artwork/class-1.png"));
        // The first load requested is the class artwork, and it must be at high priority.
        QCOMPARE(m_env->images->loads.begin()->priority, int(ImageSource::High));
        // Until a blur is ready the placeholder's plain colour shows, never a blank screen.
        QCOMPARE(pager->artwork()->image(), ArtworkBackground::placeholderColour());
        QImage image(20, 20, QImage::Format_ARGB32);
        image.fill(Qt::white);
        // A null QImage stands for a failed download.
        m_env->images->answer(artwork, downloaded ? image : QImage());
        const QImage expected = downloaded ? ArtworkBackground::blurredArtwork(image)
                                           : ArtworkBackground::blurredPlaceholder();
        QTRY_COMPARE(pager->artwork()->image(), expected); // blurred off the main thread
        const QImage shown = pager->artwork()->image();
        // Tinted and darkened: white comes out grey, never white.
        const QColor centre = shown.pixelColor(shown.width() / 2, shown.height() / 2);
        // A white source at lightness 255 must come out below 230; the failing colour's name is
        // printed.
        QVERIFY2(centre.lightness() < 230, qPrintable(centre.name()));
        // The background fills the whole pager view.
        QCOMPARE(pager->artwork()->frame(), QRectF(pager->view()->rect()));
    }

    // However often the pager appears, an artwork is blurred once, and no blur ever runs on
    // the main thread; coming back shows the kept blur at once.
    void artworkIsBlurredOnceAndNeverOnTheMainThread()
    {
        QImage image(40, 60, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        // Computed before the observer is installed, so this reference blur is not counted.
        const QImage expected = ArtworkBackground::blurredArtwork(image);
        // Atomic because the observer runs on the worker threads that blur.
        std::atomic_int blurs{0};
        std::atomic_int onMainThread{0};
        ImageEffects::setBlurObserver([&] {
            ++blurs;
            if (Dispatch::isMainThread())
                ++onMainThread;
        });
        // Removes the observer even when a check returns early, since it captures these locals by
        // reference.
        const auto stopWatching = qScopeGuard([] { ImageEffects::setBlurObserver({}); });
        storeClass({.routines = 2});
        EssentialsExerciseController *pager = showPager(0);
        NavigationController *navigation = pager->navigationController();
        const QUrl artwork(QStringLiteral("http://127.0.0.1:9/artwork/class-1.png"));
        m_env->images->answer(artwork, image);
        QTRY_COMPARE(pager->artwork()->image(), expected);

        // Three visits to another screen and back, each answered with the same image again.
        for (int visit = 0; visit < 3; ++visit) {
            auto guide = StoryboardRegistry::shared()
                             .storyboard(QStringLiteral("Essentials"))
                             ->instantiateViewController(QStringLiteral("Guide"));
            navigation->pushViewController(std::move(guide), false);
            navigation->popViewController(false);
            m_env->images->answer(artwork, image); // the loader's memory cache: the same image
            // A plain QCOMPARE, not QTRY: on coming back the kept blur must show at once, without
            // waiting for a worker.
            QCOMPARE(pager->artwork()->image(), expected);
        }
        // Gives any late blur started by the visits time to run before counting.
        spin(50);
        // One blur across the first showing and all three returns.
        QCOMPARE(blurs.load(), 1);
        QCOMPARE(onMainThread.load(), 0);
    }

    void hostsTheMiniPlayer()
    {
        storeClass({});
        EssentialsExerciseController *pager = showPager(0);
        NavigationController *navigation = pager->navigationController();
        AudioDock *dock = AudioDock::dockInNavigationController(navigation);
        QVERIFY(dock);
        // The pager itself must be the dock's delegate.
        QCOMPARE(dock->delegate(), static_cast<AudioDockDelegate *>(pager));
        // With nothing playing the toolbar holding the dock stays hidden.
        QVERIFY(navigation->isToolbarHidden()); // nothing plays
        pager->openAudioPlayer();
        QCOMPARE(navigation->topViewController()->objectName(), QStringLiteral("Audio"));
    }

    void pageShowsTheRoutineRows()
    {
        storeClass({.routines = 2});
        EssentialsExerciseController *pager = showPager(1);
        EssentialsExerciseDetailController *page = pager->visiblePage();
        QVERIFY(waitForRows(page));
        // Exercise "e102" in its template-A row, framed by dividers, then the guide row.
        QStringList shown;
        for (int row = 0; row < page->tableView()->numberOfRows(0); ++row) {
            const pt::CellNode *node = page->tableView()->nodeForRow({0, row});
            // Under the Itanium C++ ABI, typeid names of classes outside namespaces carry a length
            // prefix, for example "23EssentialsExerciseACell"; stripping the leading digits leaves
            // the class name.
            shown << QString::fromLatin1(typeid(*node).name()).remove(QRegularExpression("^\\d+"));
        }
        QCOMPARE(shown,
                 (QStringList{"EssentialsExerciseACell", "EssentialsExerciseDividerCell",
                              "EssentialsExerciseGuideCell", "EssentialsExerciseDividerCell"}));
        // Row 0's model item is the routine's exercise, "e102" at position 1.
        QCOMPARE(page->model().item({0, 0}).identifier, QStringLiteral("e102"));
        QVERIFY(page->tableView()->geometry().width() > 0);
        // The table fills the page's view exactly, and not at zero width.
        QCOMPARE(page->tableView()->geometry(), page->view()->rect());
    }

    void onlyTheGuideRowOpensTheGuide()
    {
        storeClass({.routines = 3});
        EssentialsExerciseController *pager = showPager(2);
        NavigationController *navigation = pager->navigationController();
        EssentialsExerciseDetailController *page = pager->visiblePage();
        QVERIFY(waitForRows(page));
        // Taps on the exercise row and both dividers must not push anything.
        for (int row : {0, 1, 3}) { // exercise and dividers
            page->tableView()->tapRow({0, row});
            QCOMPARE(navigation->topViewController(), pager);
        }
        page->tableView()->tapRow({0, 2});
        auto *guide =
            qobject_cast<EssentialsGuideViewController *>(navigation->topViewController());
        QVERIFY(guide);
        // Position 2 is routine 103, so the guide opened is "routine_103" with the heading "Guide
        // 103".
        QCOMPARE(guide->guideIdentifier(), QStringLiteral("routine_103"));
        QCOMPARE(guide->heading()->text(), QStringLiteral("Guide 103"));
    }

private:
    // Polls for up to 10 s, processing events in 20 ms slices, until the page is populated, then
    // also waits for the table to commit its updates. It returns false for a null page or when
    // either wait fails.
    static bool waitForRows(EssentialsExerciseDetailController *page)
    {
        if (!page)
            return false;
        QDeadlineTimer deadline(10000);
        while (!page->isPopulated() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return page->isPopulated() && page->tableView()->waitUntilAllUpdatesAreCommitted();
    }

    // Makes a pager for the fixture's class at routine 101 plus position, keeps a raw pointer,
    // then moves ownership into the environment, which shows it.
    EssentialsExerciseController *showPager(int position)
    {
        auto pager = std::make_unique<EssentialsExerciseController>();
        pager->setClassIdentifier(exerciserows::ClassId);
        pager->setRoutineIdentifier(QString::number(101 + position));
        auto *screen = pager.get();
        m_env->show(std::move(pager));
        return screen;
    }

    brandserver::BrandServer m_server;
    // Optional so that init and cleanup can build and destroy a whole environment per test.
    std::optional<ContentTestEnvironment> m_env;
    // Installed as the playlist download lookup in init; its missing set lists track URLs to
    // report as not downloaded.
    FakeDownloads m_downloads;
};

QTEST_MAIN(TestRoutinePager)
#include "tst_routinepager.moc"
