#include "EssentialsScreens/EssentialsScreenFixture.h"
#include "Platform/Core/BundleImages.h"
#include "Platform/Core/RateLimiter.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/CollectionView.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Indicators.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/RefreshControl.h"
#include "Platform/UI/Screen.h"
#include "Services/Account/Account.h"
#include "Services/Config/ConfigService.h"
#include "Support/AccessibilityAudit.h"
#include "Templates/Essentials/Services/EssentialsClassSummaryService.h"
#include "Templates/Essentials/View/Detail/EssentialsClassDetailController.h"
#include "Templates/Essentials/View/Discover/EssentialsDiscoverCell.h"
#include "Templates/Essentials/View/Discover/EssentialsDiscoverController.h"
#include "View/Settings/SettingsViewController.h"

#include <QTest>
#include <QtTest/qtestspontaneevent.h>

using namespace essentialsscreens;
using pt::brandserver::BrandServer;
using synctest::day;
using synctest::iso;

namespace {

const QString kEpoch = QStringLiteral("1970-01-01T00:00:00Z");

// Classes 1..count, class n released on day n, each with artwork of its own.
QJsonArray catalogueWithArtwork(int count, const QString &base)
{
    QJsonArray classes;
    for (int id = 1; id <= count; ++id) {
        QJsonObject object = synctest::classJson(id, day(id), day(id, 3600));
        object.insert("artwork_url", base + QStringLiteral("/artwork/class-%1.png").arg(id));
        classes.append(object);
    }
    return classes;
}

QStringList tileIdentifiers(const EssentialsDiscoverController &screen)
{
    QStringList identifiers;
    for (const pt::RowItem &tile : screen.dataModel().items())
        identifiers.append(tile.data.value<EssentialsDiscoverCellModel>().identifier);
    return identifiers;
}

bool syncsSettled()
{
    return synctest::waitForPasses();
}

} // namespace

class TestDiscoverScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(ScreenFixture::startServer(m_server)); }
    void init() { m_fixture.emplace(m_server); }
    void cleanup() { m_fixture.reset(); }

    void firstShowingRunsTwoSyncsOneAfterTheOther()
    {
        m_fixture->setCatalogue(catalogueWithArtwork(3, m_fixture->base()));
        auto navigation = m_fixture->show(showDiscover());
        auto *screen = discoverOn(navigation);
        QVERIFY(screen);
        QVERIFY(syncsSettled());

        const QStringList seen = synctest::listRequests(m_server);
        // One sync from the view's loading and one from its appearance, and no third.
        QCOMPARE(seen.count(QStringLiteral("archived")), 2);
        // The second began only after the first had stored the list: had they overlapped,
        // both would have paged from the epoch.
        QCOMPARE(seen.first(), "newer " + kEpoch + " 50");
        QCOMPARE(
            seen.filter(QRegularExpression("^newer " + QRegularExpression::escape(kEpoch))).size(),
            1);
        const qsizetype firstArchived = seen.indexOf(QStringLiteral("archived"));
        QCOMPARE(seen.at(firstArchived + 2), "newer " + iso(day(3, 3601)) + " 50");
        QTRY_COMPARE(tileIdentifiers(*screen), (QStringList{"3", "2", "1"}));
    }

    void emptyViewShowsUntilASyncBringsClasses()
    {
        // The server's catalogue starts empty.
        auto navigation = m_fixture->show(showDiscover());
        auto *screen = discoverOn(navigation);
        QVERIFY(syncsSettled());
        pt::test::spin(20);
        QVERIFY(screen->dataModel().isEmpty());
        QVERIFY(!screen->emptyView()->isHidden());
        QCOMPARE(screen->emptyView()->alpha(), 1.0);
        QVERIFY(!screen->emptyView()->refreshButton()->isHidden());
        QCOMPARE(screen->emptyView()->geometry(), screen->collectionView()->geometry());

        m_fixture->setCatalogue(catalogueWithArtwork(2, m_fixture->base()));
        screen->emptyView()->refreshButton()->tap();
        QVERIFY(screen->emptyView()->refreshButton()->isHidden()); // the spinner instead
        QVERIFY(syncsSettled());
        QTRY_COMPARE(screen->dataModel().totalRowCount(), 2);
        QTRY_VERIFY(screen->emptyView()->isHidden());
        QCOMPARE(screen->emptyView()->alpha(), 0.0);
        QVERIFY(!screen->emptyView()->refreshButton()->isHidden());
    }

    void tilesFollowReleaseOrderAndKeepTheirIdentityUntilTheArtworkChanges()
    {
        QVERIFY(detailtest::storeSummary(1, day(1, 3600), day(1)));
        QVERIFY(detailtest::storeSummary(2, day(2, 3600), day(5)));
        QVERIFY(detailtest::storeSummary(3, day(3, 3600), day(3)));
        // The server's catalogue is empty, so the syncs leave the stored list as it is.
        auto navigation = m_fixture->show(showDiscover());
        auto *screen = discoverOn(navigation);
        QVERIFY(syncsSettled());
        QTRY_COMPARE(tileIdentifiers(*screen), (QStringList{"2", "3", "1"}));
        QVERIFY(screen->emptyView()->isHidden());
        pt::CollectionView *grid = screen->collectionView();
        QCOMPARE(grid->numberOfItems(0), 3);
        QPointer<pt::ListCell> second = grid->cellForItem({0, 1});
        const auto artworkAt = [grid](int row) {
            auto *tile = qobject_cast<EssentialsDiscoverCell *>(grid->cellForItem({0, row}));
            return tile && tile->model() ? tile->model()->artworkURL : QUrl();
        };

        auto retitled = EssentialsClassSummaryService::shared().summaryWithIdentifier("3");
        retitled->setTitle(QStringLiteral("A new title"));
        QCOMPARE(retitled->save(), pt::SaveResult::Succeeded);
        auto reworked = EssentialsClassSummaryService::shared().summaryWithIdentifier("1");
        reworked->setArtworkURL(QUrl(m_fixture->base() + "/artwork/new.png"));
        QCOMPARE(reworked->save(), pt::SaveResult::Succeeded);
        // The tile of class 1 was replaced (its cell handed back and given out again for the
        // new tile); class 3's was kept and renamed.
        QTRY_COMPARE(artworkAt(2), reworked->artworkURL());
        QCOMPARE(grid->cellForItem({0, 1}), second.data());
        QCOMPARE(QAccessible::queryAccessibleInterface(second)->text(QAccessible::Name),
                 QStringLiteral("A new title"));
    }

    void tilesFillTheQuiltAtPhoneWidth()
    {
        auto *screen = showGrid(5);
        QVERIFY(screen);
        pt::CollectionView *grid = screen->collectionView();
        QCOMPARE(grid->width(), 320);
        // Blocks of 100 by 150 in three columns, 10 in from each side and from the top.
        QCOMPARE(grid->frameForItem({0, 0}), QRectF(13, 13, 194, 294));
        QCOMPARE(grid->frameForItem({0, 1}), QRectF(213, 13, 94, 144));
        QCOMPARE(grid->frameForItem({0, 2}), QRectF(213, 163, 94, 144));
        QCOMPARE(grid->frameForItem({0, 3}), QRectF(13, 313, 94, 144));
        QCOMPARE(grid->frameForItem({0, 4}), QRectF(113, 313, 94, 144));

        QTRY_VERIFY(!qobject_cast<EssentialsDiscoverCell *>(grid->cellForItem({0, 0}))
                         ->artwork()
                         ->image()
                         .isNull());
        pt::test::spin(600); // the network artwork's fade
        const QPixmap shot = pt::Application::shared().keyWindow()->grab();
        QVERIFY(shot.save(QDir(screenshotDir()).filePath("discover-320x568.png")));
        // The free place beside the last tile shows the screen's white through the list.
        QCOMPARE(shot.toImage().pixelColor(260, 44 + 313 + 72), QColor(Qt::white));
    }

    // Every tile shows the one decoded placeholder: showing and rebuilding the grid reads the
    // bundle file once at most, however many tiles there are.
    void tilesShareOneDecodedPlaceholder()
    {
        for (int id = 1; id <= 30; ++id)
            QVERIFY(detailtest::storeSummary(id, day(id, 3600), day(id)));
        const quint64 decodesBefore = pt::BundleImages::shared().decodeCount();
        auto navigation = m_fixture->show(showDiscover());
        auto *screen = discoverOn(navigation);
        QVERIFY(syncsSettled());
        pt::CollectionView *grid = screen->collectionView();
        QCOMPARE(grid->numberOfItems(0), 30);
        screen->populateWithExistingSummaries();
        QSet<qint64> placeholders;
        for (int item = 0; item < 30; ++item) {
            if (auto *tile = qobject_cast<EssentialsDiscoverCell *>(grid->cellForItem({0, item}))) {
                QVERIFY(!tile->artwork()->image().isNull());
                placeholders.insert(tile->artwork()->image().cacheKey());
            }
        }
        QVERIFY(!placeholders.isEmpty());
        QCOMPARE(placeholders.size(), 1);
        QVERIFY(pt::BundleImages::shared().decodeCount() - decodesBefore <= 1);
    }

    void tapOpensTheDetailBySystemVersion_data()
    {
        QTest::addColumn<QString>("systemVersion");
        QTest::addColumn<QString>("segue");
        QTest::newRow("7.1") << "7.1"
                             << "DetailLegacy";
        QTest::newRow("8.0") << "8.0"
                             << "Detail";
        QTest::newRow("17.0") << "17.0"
                              << "Detail";
    }
    void tapOpensTheDetailBySystemVersion()
    {
        QFETCH(QString, systemVersion);
        QFETCH(QString, segue);
        pt::Device::current().setSystemVersion(systemVersion);
        QVERIFY(detailtest::storeSummary(4, day(4, 3600), day(4)));
        // Each segue name opens its own kind of screen here, so the one performed shows.
        pt::Storyboard *essentials = pt::StoryboardRegistry::shared().storyboard("Essentials");
        essentials->registerSegue(
            "DetailLegacy",
            pt::SegueDefinition{{}, [] {
                                    auto legacy =
                                        std::make_unique<EssentialsClassDetailController>();
                                    legacy->setObjectName("legacy");
                                    return legacy;
                                }});
        QStringList systemLog;
        pt::SystemLog::setCapture([&systemLog](const QString &line) { systemLog.append(line); });
        auto navigation = m_fixture->show(showDiscover());
        auto *screen = discoverOn(navigation);
        QVERIFY(syncsSettled());
        QTRY_COMPARE(screen->collectionView()->numberOfItems(0), 1);

        screen->collectionView()->tapItem({0, 0});
        navigation->finishTransition();
        pt::SystemLog::setCapture({});
        auto *detail =
            qobject_cast<EssentialsClassDetailController *>(navigation->topViewController());
        QVERIFY(detail);
        QCOMPARE(detail->objectName() == "legacy", segue == "DetailLegacy");
        QCOMPARE(detail->classIdentifier(), QStringLiteral("4"));
        QVERIFY(systemLog.contains(QStringLiteral("The sender is 4")));
    }

    void rightBarItemFollowsTheAccount_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("no account") << false;
        QTest::newRow("signed in") << true;
    }
    void rightBarItemFollowsTheAccount()
    {
        QFETCH(bool, signedIn);
        if (signedIn)
            QVERIFY(pt::test::ApiTestEnvironment::storeAccount("1001", "m@pulsetide.test", "t"));
        auto navigation = m_fixture->show(showDiscover());
        auto *screen = discoverOn(navigation);
        QCOMPARE(screen->navigationItem()->rightBarButtonItem(),
                 signedIn ? screen->signOut() : screen->signIn());
        QCOMPARE(screen->navigationItem()->leftBarButtonItem(), screen->settings());
        QVERIFY(syncsSettled());

        // Signed in, the item leads to the settings, where signing out lives; signed out it
        // makes the sign-in screen the whole stack.
        screen->navigationItem()->rightBarButtonItem()->trigger();
        navigation->finishTransition();
        if (signedIn) {
            auto *settings =
                qobject_cast<SettingsViewController *>(navigation->topViewController());
            QVERIFY(settings);
            QCOMPARE(settings->type(), 0u);
            QCOMPARE(navigation->viewControllers().size(), 2);
        } else {
            QCOMPARE(navigation->viewControllers().size(), 1);
            QCOMPARE(navigation->topViewController()->objectName(), QStringLiteral("Login"));
        }
    }

    // A screen reader meets the tiles by their classes' titles and the icon items by their
    // meaning, signed in or out.
    void tilesAndBarItemsReachAScreenReader_data() { rightBarItemFollowsTheAccount_data(); }
    void tilesAndBarItemsReachAScreenReader()
    {
        QFETCH(bool, signedIn);
        if (signedIn)
            QVERIFY(pt::test::ApiTestEnvironment::storeAccount("1001", "m@pulsetide.test", "t"));
        auto *screen = showGrid(2);
        QVERIFY(screen);
        const QStringList problems =
            pt::test::accessibilityProblems(pt::Application::shared().keyWindow());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        QAccessibleInterface *tile =
            QAccessible::queryAccessibleInterface(screen->collectionView()->cellForItem({0, 0}));
        QCOMPARE(tile->text(QAccessible::Name), QStringLiteral("Class 2"));
    }

    // A tile far down has no cell, but a screen reader finds it among the grid's children by
    // its class's title, and pressing it opens that class.
    void tileOutOfViewReachesAScreenReaderByName()
    {
        auto *screen = showGrid(40);
        QVERIFY(screen);
        auto *navigation = screen->navigationController();
        pt::CollectionView *grid = screen->collectionView();
        QVERIFY(!grid->cellForItem({0, 39}));

        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(grid);
        QCOMPARE(list->childCount(), 40);
        QAccessibleInterface *oldest = nullptr;
        for (int i = 0; i < list->childCount() && !oldest; ++i) {
            if (list->child(i)->text(QAccessible::Name) == QLatin1String("Class 1"))
                oldest = list->child(i);
        }
        QVERIFY(oldest);
        QCOMPARE(list->indexOfChild(oldest), 39);
        QVERIFY(!oldest->object());
        QVERIFY(oldest->state().selectable);

        oldest->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        navigation->finishTransition();
        auto *detail =
            qobject_cast<EssentialsClassDetailController *>(navigation->topViewController());
        QVERIFY(detail);
        QCOMPARE(detail->classIdentifier(), QStringLiteral("1"));
    }

    void settingsItemPushesTheSettings()
    {
        auto navigation = m_fixture->show(showDiscover());
        auto *screen = discoverOn(navigation);
        QVERIFY(syncsSettled());
        screen->settings()->trigger();
        navigation->finishTransition();
        auto *settings = qobject_cast<SettingsViewController *>(navigation->topViewController());
        QVERIFY(settings);
        QCOMPARE(settings->type(), 0u);
    }

    void pullToRefreshSyncsAndEndsRefreshing()
    {
        m_fixture->setCatalogue(catalogueWithArtwork(1, m_fixture->base()));
        auto navigation = m_fixture->show(showDiscover());
        auto *screen = discoverOn(navigation);
        QVERIFY(syncsSettled());
        QCOMPARE(screen->refreshControl()->title(), QStringLiteral("Pull to Refresh"));
        const qsizetype before = synctest::listRequests(m_server).count("archived");

        m_fixture->setCatalogue(catalogueWithArtwork(2, m_fixture->base()));
        screen->refreshControl()->pull();
        QVERIFY(screen->refreshControl()->isRefreshing());
        QTRY_VERIFY(!screen->refreshControl()->isRefreshing());
        QVERIFY(syncsSettled());
        QCOMPARE(synctest::listRequests(m_server).count("archived"), before + 1);
        QTRY_COMPARE(tileIdentifiers(*screen), (QStringList{"2", "1"}));
    }

    // Real input on the tile under the pointer: a drag down at the top, or the wheel turned up
    // there, shows the control with its title and a spinner and syncs; a short drag neither
    // refreshes nor taps the tile it started on.
    void pullingAtTheTopRefreshes_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("refreshes");
        QTest::newRow("drag down") << "drag 100" << true;
        QTest::newRow("short drag") << "drag 30" << false;
        QTest::newRow("wheel up") << "wheel" << true;
    }
    void pullingAtTheTopRefreshes()
    {
        QFETCH(QString, input);
        QFETCH(bool, refreshes);
        auto *screen = showGrid(2);
        QVERIFY(screen);
        auto *navigation = screen->navigationController();
        pt::CollectionView *grid = screen->collectionView();
        pt::RefreshControlView *control = grid->refreshControlView();
        QVERIFY(control && control->isHidden());
        const qsizetype before = synctest::listRequests(m_server).count("archived");

        QWidget *window = grid->window();
        QWindow *handle = window->windowHandle();
        pt::ListCell *tile = grid->cellForItem({0, 0});
        const QPoint start = tile->mapTo(window, QPoint(tile->width() / 2, 30));
        QCOMPARE(window->childAt(start)->window(), window);
        if (input.startsWith("drag")) {
            const int distance = input.section(' ', 1).toInt();
            // Through the window, as the window system delivers them: to the tile under the
            // pointer, which the press grabs.
            QTest::mousePress(handle, Qt::LeftButton, {}, start);
            for (int down = 5; down <= distance; down += 5)
                QTest::mouseMove(handle, start + QPoint(0, down));
            QCOMPARE(control->isVisible(), true); // the title shows while pulled
            QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(0, distance));
        } else {
            // To the window, as the window system's (spontaneous: sendEvent would make it the
            // application's own), which hands it to the widget under the pointer; from there it
            // goes up to whoever takes it.
            for (int turn = 0; turn < 3; ++turn) {
                QWheelEvent wheel(QPointF(start), QPointF(window->mapToGlobal(start)), QPoint(),
                                  QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                                  false);
                QSpontaneKeyEvent::setSpontaneous(&wheel);
                qApp->notify(handle, &wheel);
            }
        }
        QCOMPARE(screen->refreshControl()->isRefreshing(), refreshes);
        QCOMPARE(navigation->topViewController(), screen); // no tap on the tile
        if (refreshes) {
            QVERIFY(control->isVisible());
            QVERIFY(control->spinner()->isAnimating());
            QCOMPARE(control->titleLabel()->text(), QStringLiteral("Pull to Refresh"));
            QCOMPARE(control->geometry().bottom() + 1, grid->viewport()->geometry().top());
            // The sync answers through the event loop: until it runs, the refresh is under way.
            const QPixmap shot = pt::Application::shared().keyWindow()->grab();
            QVERIFY(shot.save(QDir(screenshotDir()).filePath("discover-refreshing.png")));
            QTRY_VERIFY(!screen->refreshControl()->isRefreshing());
        }
        QVERIFY(control->isHidden());
        QCOMPARE(grid->viewport()->geometry().top(), 0);
        QVERIFY(syncsSettled());
        QCOMPARE(synctest::listRequests(m_server).count("archived"), before + (refreshes ? 1 : 0));
    }

    void rotationLaysTheQuiltOutForTheNewWidth()
    {
        auto *screen = showGrid(3);
        QVERIFY(screen);

        // The brand lets the phone turn; otherwise the window keeps its portrait shape.
        Config turning;
        turning.features = QVariantMap{{QStringLiteral("rotation"), true}};
        ConfigService::shared().mergeFeaturesOfConfig(turning);
        pt::Screen::main().setSize(QSizeF(568, 320));
        pt::Application::shared().applyScreenSize();
        pt::test::spin(0);
        // 548 points across: six columns of 91.33 points.
        const QRectF second = screen->collectionView()->frameForItem({0, 1});
        QCOMPARE(second.width(), 548.0 / 6 - 6);
    }

private:
    static std::unique_ptr<pt::ViewController> showDiscover()
    {
        return pt::StoryboardRegistry::shared().instantiateInitialViewController("Essentials");
    }

    static EssentialsDiscoverController *discoverOn(pt::NavigationController *navigation)
    {
        return qobject_cast<EssentialsDiscoverController *>(navigation->topViewController());
    }

    // The discover screen shown over a catalogue of that many classes, synced and with a tile
    // for each; null when it did not get there.
    EssentialsDiscoverController *showGrid(int classes)
    {
        m_fixture->setCatalogue(catalogueWithArtwork(classes, m_fixture->base()));
        EssentialsDiscoverController *screen = discoverOn(m_fixture->show(showDiscover()));
        if (!screen || !syncsSettled())
            return nullptr;
        const bool shown = QTest::qWaitFor(
            [&] { return screen->collectionView()->numberOfItems(0) == classes; });
        return shown ? screen : nullptr;
    }

    BrandServer m_server;
    std::optional<ScreenFixture> m_fixture;
};

QTEST_MAIN(TestDiscoverScreen)
#include "tst_discoverscreen.moc"
