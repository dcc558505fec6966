/*
 * Exercises the settings screens as widgets inside a navigation controller: their titles and
 * layout, which rows react to touches, the cellular switch, content pages, the sign-out flows and
 * the header picture's fade. showSettings pushes a SettingsViewController through the environment
 * and, for types 0 to 2, waits for its rowsShown signal. rowOf finds a row's index path by
 * identifier, and touch clicks that row's left edge. HeldImageSource is installed as the shared
 * image source when a test needs to control image loading; cleanup removes it after each test so
 * it does not carry over into the next one. One BrandServer is started for the whole class and
 * serves requests that tests count afterwards.
 */
#include "Platform/Core/AppPaths.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Indicators.h"
#include "Platform/UI/NavigationBar.h"
#include "Services/Account/AccountService.h"
#include "Services/Download/UserConfigService.h"
#include "SettingsTestEnvironment.h"
#include "Support/DiskFaults.h"
#include "View/Launch/WelcomeController.h"
#include "View/Settings/SettingsCellModels.h"
#include "View/Settings/SettingsContentController.h"
#include "View/Settings/SettingsHeaderCell.h"
#include "View/Settings/SettingsSwitchCell.h"
#include "View/Settings/SettingsViewController.h"
#include "tests/AudioScreens/AudioScreenFixture.h"
#include "tests/AudioService/FakeSharedPlayer.h"

#include <QApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTextBrowser>

using namespace pt;
using namespace pt::brandserver;
using pt::test::ScreenTestEnvironment;
using pt::test::SettingsTestEnvironment;

namespace {

// An image source whose one answer the test gives, as from the network or a cache.
class HeldImageSource : public ImageSource
{
public:
    // Completion callbacks are held here until the test calls answer.
    QList<Done> waiting;
    // The returned handle is the queue length after appending (1 for the first load); cancel
    // ignores it, so queued requests stay until they are answered.
    quint64 load(const QUrl &, int, Done done) override
    {
        waiting.append(std::move(done));
        return quint64(waiting.size());
    }
    void cancel(quint64) override {}
    void answer(bool fromNetwork)
    {
        // A 20×20 solid red image, which the tests tell apart from the placeholder by its first
        // pixel.
        QImage image(20, 20, QImage::Format_ARGB32);
        image.fill(Qt::red);
        // std::exchange empties the queue before the callbacks run, so a callback that starts a
        // new load adds to a fresh list instead of the one being iterated.
        for (const Done &done : std::exchange(waiting, {}))
            done(image, fromNetwork, std::nullopt);
    }
};

// The screen as the only one of the window's navigation, once its rows are shown.
SettingsViewController *showSettings(SettingsTestEnvironment &env, uint type)
{
    // The environment wraps the new screen in a navigation controller and returns it.
    NavigationController *navigation =
        env.screens().show(std::make_unique<SettingsViewController>(type));
    auto *screen = qobject_cast<SettingsViewController *>(navigation->topViewController());
    // Only types 0 to 2 have rows to wait for; an unknown type such as 7 has none and would time
    // out waiting.
    if (screen && type <= 2) {
        // The spy is made before the row count is read, so rows shown just after that check are
        // still caught.
        QSignalSpy shown(screen, &SettingsViewController::rowsShown);
        // If the rows are already there, nothing waits; otherwise the wait lasts up to 5 s, and a
        // timeout returns nullptr.
        if (screen->model().totalRowCount() == 0 && !shown.wait(5000))
            return nullptr;
    }
    return screen;
}

IndexPath rowOf(const SettingsViewController *screen, const QString &identifier)
{
    // An unknown identifier gives row -1, which tests check for or which makes touch find no row
    // view.
    return screen->model().indexPathOf(identifier).value_or(IndexPath{0, -1});
}

// A touch at the left end of the row, where no control is.
void touch(SettingsViewController *screen, const IndexPath &path)
{
    QWidget *row = screen->tableView()->viewForRow(path);
    QVERIFY(row);
    // x = 5 at mid-height keeps the click clear of any control placed toward the right of the row.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(5, row->height() / 2));
}

} // namespace

class TestSettingsScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.start()); }
    // Each test that installs a shared image source gets it removed here.
    void cleanup() { ImageSource::setShared(nullptr); }

    void titlesAndRowsByType_data()
    {
        // The screen type passed to the controller, the expected title, and the expected row
        // count.
        QTest::addColumn<uint>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("rows");
        // Nine rows is the primary list with no optional feature rows.
        QTest::newRow("settings") << 0u << "Settings" << 9;
        QTest::newRow("about") << 1u << "About" << 8;
        // Two rows: one version and its divider.
        QTest::newRow("version history") << 2u << "Version History" << 2;
        // An unknown type has an empty title and no rows.
        QTest::newRow("unknown") << 7u << "" << 0;
    }
    void titlesAndRowsByType()
    {
        QFETCH(uint, type);
        QFETCH(QString, title);
        QFETCH(int, rows);
        SettingsTestEnvironment env(m_server);
        SettingsViewController *screen = showSettings(env, type);
        QVERIFY(screen);
        // Gives pending layout time to run before the geometry is read.
        test::spin(50);
        QCOMPARE(screen->title(), title);
        QCOMPARE(screen->model().totalRowCount(), rows);
        // Every row is in the table, stacked at the heights its cell measured.
        NodeTableView *table = screen->tableView();
        QCOMPARE(table->numberOfRows(0), rows);
        // The table fills the whole screen view.
        QCOMPARE(table->geometry(), screen->view()->rect());
        // The table's background is a light grey.
        QCOMPARE(table->backgroundColor(), QColor(0xee, 0xee, 0xee));
        if (rows > 0) {
            QVERIFY(table->contentHeight() > 0);
            // The table lies under the navigation bar (the brand's bar is opaque, so the
            // screen itself starts below it); its first row starts below the bar.
            QCOMPARE(table->viewForRow({0, 0})->mapTo(screen->view(), QPoint()).y(),
                     qRound(screen->topLayoutGuideLength()));
            const NavigationBar *bar = screen->navigationController()->navigationBar();
            // Both points are mapped into the window to show that the first row starts exactly at
            // the bar's bottom edge.
            QCOMPARE(table->viewForRow({0, 0})->mapTo(bar->window(), QPoint()).y(),
                     bar->mapTo(bar->window(), QPoint(0, bar->height())).y());
        }
    }

    void rowsThatNeitherHighlightNorAct_data()
    {
        QTest::addColumn<uint>("type");
        QTest::addColumn<QString>("row"); // an identifier, or "divider" for the first row
        // Row 0 of the settings list is a divider.
        QTest::newRow("divider") << 0u << "divider";
        QTest::newRow("header") << 0u << "SettingsHeaderCell";
        QTest::newRow("switch row") << 0u << "cellular";
        QTest::newRow("about text") << 1u << "about";
        // The version history row is identified by its version text.
        QTest::newRow("version") << 2u << "2.3.45";
    }
    void rowsThatNeitherHighlightNorAct()
    {
        QFETCH(uint, type);
        QFETCH(QString, row);
        SettingsTestEnvironment env(m_server);
        SettingsViewController *screen = showSettings(env, type);
        // Dividers have generated identifiers, so the divider case uses a fixed path.
        const IndexPath path = row == "divider" ? IndexPath{0, 0} : rowOf(screen, row);
        // Fails when rowOf found no row.
        QVERIFY(path.row >= 0);
        // Recorded so that touching the switch row's left edge can be shown not to toggle the
        // option.
        const bool cellularBefore = UserConfigService::allowCellularDownloads();

        // A real click followed by a direct tap, so both paths into the row's handling are
        // covered.
        touch(screen, path);
        screen->tableView()->tapRow(path);
        QVERIFY(!screen->shouldHighlightRow(screen->tableView(), path));
        QVERIFY(!screen->tableView()->nodeForRow(path)->isSelected());
        // Nothing was pushed onto the navigation stack.
        QCOMPARE(screen->navigationController()->viewControllers().size(), 1);
        // No alert was raised.
        QVERIFY(AlertRecorder::visibleAlerts().isEmpty());
        QCOMPARE(UserConfigService::allowCellularDownloads(), cellularBefore);
    }

    void rowsThatLeadSomewhere()
    {
        SettingsTestEnvironment env(m_server);
        SettingsViewController *settings = showSettings(env, 0);
        NavigationController *navigation = settings->navigationController();

        touch(settings, rowOf(settings, "about"));
        // Completes the push animation so the new screen is the top one.
        navigation->finishTransition();
        auto *about = qobject_cast<SettingsViewController *>(navigation->topViewController());
        QVERIFY(about && about->type() == 1);
        // The tapped row does not stay selected once the next screen is shown.
        QVERIFY(!settings->tableView()->nodeForRow(rowOf(settings, "about"))->isSelected());
        // The about rows load after the push, so the check is retried until they arrive.
        QTRY_VERIFY(about->model().totalRowCount() > 0);

        touch(about, rowOf(about, "privacy"));
        navigation->finishTransition();
        auto *privacy = qobject_cast<SettingsContentController *>(navigation->topViewController());
        QVERIFY(privacy);
        QCOMPARE(privacy->title(), QStringLiteral("Privacy"));
        // The bundled privacy page's UTF-8 text appears in the content view.
        QVERIFY(
            privacy->webView()->toPlainText().contains(QStringLiteral("Caf\u00e9 policy \u2014")));
        // Pops back to the about screen without animation, so the next touch goes to about.
        navigation->popViewController(false);

        touch(about, rowOf(about, "version"));
        navigation->finishTransition();
        auto *history = qobject_cast<SettingsViewController *>(navigation->topViewController());
        QVERIFY(history && history->type() == 2);
        // The navigation bar's top item carries the history screen's title.
        QCOMPARE(navigation->navigationBar()->topItem()->title(),
                 QStringLiteral("Version History"));
    }

    void contentPageLoadsNothing()
    {
        SettingsTestEnvironment env(m_server);
        QTemporaryDir dir;
        // A real image on disk, so a page that loaded local files would have something to load.
        const QString secret = dir.filePath("secret.png");
        QImage red(4, 4, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(secret));
        const QUrl fileUrl = QUrl::fromLocalFile(secret);
        // The page points an image at the local file, another image at the test server, a link at
        // the local file, and includes a script.
        const QString page =
            QStringLiteral("<p>Terms<img src=\"%1\"><img src=\"http://127.0.0.1:%2/x.png\">"
                           "<a href=\"%1\">link</a><script>document.write('x')"
                           "</script></p>")
                .arg(fileUrl.toString())
                .arg(m_server.port());
        NavigationController *navigation =
            env.screens().show(std::make_unique<SettingsContentController>("Terms", page));
        auto *content = qobject_cast<SettingsContentController *>(navigation->topViewController());
        QTextDocument *document = content->webView()->document();
        // The local image was never loaded into the document as a resource.
        QVERIFY(document->resource(QTextDocument::ImageResource, fileUrl).isNull());
        // Clicking the link does not open it.
        QVERIFY(!content->webView()->openLinks());
        // The script's text is not shown, and its write did not run.
        QVERIFY(!content->webView()->toPlainText().contains("document.write"));
        // The view has no source URL; the page was given as HTML only.
        QCOMPARE(content->webView()->source(), QUrl());
        // The server never received a request for the remote image.
        QVERIFY(m_server.requests("/x.png").isEmpty());
    }

    // A page that starts with an unclosed stylesheet link shows whole, lists included; a page
    // the bundle lacks says it is not available, and the log names the file.
    void pagesShowWholeOrSayTheyAreMissing()
    {
        SettingsTestEnvironment env(m_server);
        NavigationController *navigation =
            env.screens().show(std::make_unique<SettingsContentController>(
                "Privacy", "<link rel=\"stylesheet\" href=\"page.css\"><h1>Privacy</h1>"
                           "<ul><li>We keep little.</li><li>We share nothing.</li></ul>"));
        auto *page = qobject_cast<SettingsContentController *>(navigation->topViewController());
        QCOMPARE(page->webView()->toPlainText().simplified(),
                 QStringLiteral("Privacy We keep little. We share nothing."));

        // Deletes the terms page from the bundle's html folder.
        QVERIFY(QFile::remove(QDir(Bundle::main().root()).filePath("html/terms.html")));
        Bundle::main().setRoot(Bundle::main().root()); // a bundle made without the page
        // The missing terms page must log exactly this warning.
        QTest::ignoreMessage(QtWarningMsg,
                             "Bundle file \"terms.html\" cannot be read: it is missing");
        SettingsViewController *about = showSettings(env, 1);
        // The about rows arrive after the push, so the check is retried until they do.
        QTRY_VERIFY(about->model().totalRowCount() > 0);
        touch(about, rowOf(about, "terms"));
        about->navigationController()->finishTransition();
        auto *terms =
            qobject_cast<SettingsContentController *>(about->navigationController()->topViewController());
        QVERIFY(terms);
        // The placeholder paragraph is shown as plain text.
        QCOMPARE(terms->webView()->toPlainText(), QStringLiteral("This page is not available."));
    }

    void cellularSwitchStoresTheOption()
    {
        SettingsTestEnvironment env(m_server);
        // The option is stored as on before the screen is built, so the switch starts on.
        UserDefaults::standard().setValue("v1_allowCellularDownloads", true);
        SettingsViewController *settings = showSettings(env, 0);
        auto *cell = dynamic_cast<SettingsSwitchCell *>(
            settings->tableView()->nodeForRow(rowOf(settings, "cellular")));
        QVERIFY(cell);
        Switch *toggle = cell->switchNode()->switchView();
        QVERIFY(toggle);
        QVERIFY(toggle->isOn());
        // The switch is 51 by 31.
        QCOMPARE(toggle->frame().size(), QSizeF(51, 31));

        int notices = 0;
        // Counts config-changed notifications for the clicks below.
        const auto observer = NotificationCenter::defaultCenter().addObserver(
            UserConfigService::UserConfigChangedNotification,
            [&](const Notification &) { ++notices; });
        // Each click flips the stored option and posts exactly one notification.
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!toggle->isOn());
        QVERIFY(!UserConfigService::allowCellularDownloads());
        QCOMPARE(notices, 1);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(UserConfigService::allowCellularDownloads());
        QCOMPARE(notices, 2);
    }

    void signOutAsksThenReturnsToWelcome()
    {
        SettingsTestEnvironment env(m_server);
        ScreenTestEnvironment::storeProgram("1", "ESSENTIALS");
        const AccountPtr member = ScreenTestEnvironment::storeSignedInMember();
        QVERIFY(member);
        SettingsViewController *settings = showSettings(env, 0);
        NavigationController *navigation = settings->navigationController();
        // Counted now so the end of the test can show that the welcome screen made no new
        // validation requests.
        const int validationsBefore = int(m_server.requests("/auth/validate").size());

        // Cancel changes nothing.
        touch(settings, rowOf(settings, "signout"));
        // Touching sign out shows an action sheet and nothing else yet.
        AlertOverlay *sheet = AlertRecorder::topAlert();
        QVERIFY(sheet);
        QCOMPARE(sheet->content().kind, AlertContent::Kind::ActionSheet);
        QCOMPARE(sheet->content().title, QStringLiteral("Do you want to sign out?"));
        QCOMPARE(sheet->content().buttonTitle(0), QStringLiteral("Cancel"));
        QCOMPARE(sheet->content().buttonTitle(1), QStringLiteral("Sign Out"));
        // Button 0 is Cancel.
        QVERIFY(AlertRecorder::tapTopAlert(0));
        QVERIFY(AccountService().hasActiveAccount());
        QCOMPARE(navigation->topViewController(), settings);

        // The mini player a host left in the toolbar while music plays...
        navigation->setToolbarHidden(false, false);
        touch(settings, rowOf(settings, "signout"));
        // Button 1 confirms sign out.
        QVERIFY(AlertRecorder::tapTopAlert(1));
        navigation->finishTransition();
        // The whole stack is replaced by the welcome screen alone.
        QCOMPARE(ScreenTestEnvironment::stackNames(navigation), QStringList{"Welcome"});
        QVERIFY(navigation->isToolbarHidden()); // ...does not cover the welcome screen's buttons
        const AccountPtr stored = AccountService().account();
        QVERIFY(stored);
        QCOMPARE(stored->email(), test::ApiTestEnvironment::DemoEmail);
        // Sign-out clears the stored token but keeps the account with its email, so exactly one
        // account row remains.
        QVERIFY(stored->encryptedAuthenticationToken().isNull());
        QCOMPARE(test::ApiTestEnvironment::accountRows(), 1);
        auto *welcome = qobject_cast<WelcomeController *>(navigation->topViewController());
        QTRY_VERIFY_WITH_TIMEOUT(!welcome->signIn()->isHidden(), 5000);
        // Gives any delayed request a chance to reach the server before the count is compared.
        test::spin(200);
        QCOMPARE(int(m_server.requests("/auth/validate").size()), validationsBefore);
    }

    // The database refuses the sign-out: the member still lands on the welcome screen signed
    // out, and is told that the device could not save it.
    void signOutTheDeviceCannotSaveSaysSo()
    {
        SettingsTestEnvironment env(m_server);
        ScreenTestEnvironment::storeProgram("1", "ESSENTIALS");
        QVERIFY(ScreenTestEnvironment::storeSignedInMember());
        SettingsViewController *settings = showSettings(env, 0);
        NavigationController *navigation = settings->navigationController();
        // The trigger aborts every update on Account, so saving the signed-out account fails.
        RecordStore::inDatabase([](Database &db) {
            QVERIFY(db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Account "
                                              "BEGIN SELECT RAISE(ABORT, 'no'); END")));
        });

        touch(settings, rowOf(settings, "signout"));
        QVERIFY(AlertRecorder::tapTopAlert(1));
        navigation->finishTransition();
        // The member still lands on the welcome screen alone.
        QCOMPARE(ScreenTestEnvironment::stackNames(navigation), QStringList{"Welcome"});
        // No active account remains even though the database kept the old row.
        QVERIFY(!AccountService().hasActiveAccount());
        AlertOverlay *told = AlertRecorder::topAlert();
        QVERIFY(told);
        QCOMPARE(told->content().title, QStringLiteral("Signed out for now"));
        // The message mentions the next start; the failure output prints the message in full.
        QVERIFY2(told->content().message.contains(QLatin1String("next time it starts")),
                 qPrintable(told->content().message));
        auto *welcome = qobject_cast<WelcomeController *>(navigation->topViewController());
        QTRY_VERIFY_WITH_TIMEOUT(!welcome->signIn()->isHidden(), 5000);
        // Dismisses the notice so no alert is left open after the test.
        QVERIFY(AlertRecorder::tapTopAlert(0));
    }

    // The option cannot be stored: the switch turns back to the value that stays.
    void cellularSwitchTurnsBackWhenTheOptionCannotBeStored()
    {
        SettingsTestEnvironment env(m_server);
        // The option must be stored as on before the folder is made read-only.
        QVERIFY(UserDefaults::standard().setValue("v1_allowCellularDownloads", true));
        SettingsViewController *settings = showSettings(env, 0);
        auto *cell = dynamic_cast<SettingsSwitchCell *>(
            settings->tableView()->nodeForRow(rowOf(settings, "cellular")));
        QVERIFY(cell);
        Switch *toggle = cell->switchNode()->switchView();
        QVERIFY(toggle && toggle->isOn());
        // Makes the folder holding the defaults file read-only so the next write fails.
        test::ReadOnlyFolder readOnly(AppPaths::home(), UserDefaults::fileName());
        // Where the folder cannot be made read-only, the test is skipped with the reason given.
        if (!readOnly.isReadOnly())
            QSKIP(qPrintable(readOnly.whyNot()));
        int notices = 0;
        const auto observer = NotificationCenter::defaultCenter().addObserver(
            UserConfigService::UserConfigChangedNotification,
            [&](const Notification &) { ++notices; });

        // The click tries to store off; the write fails, the switch shows on again, the stored
        // option stays on, and no notification is posted.
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(toggle->isOn());
        QVERIFY(UserConfigService::allowCellularDownloads());
        QCOMPARE(notices, 0);
    }

    // Signing out while music plays, as in the application: the stack swaps with its slide
    // while the player goes on refreshing the mini player. The music stops, and the screen
    // that showed the mini player, still sliding away, does not bring it back over the
    // welcome screen.
    void signOutWhileMusicPlaysLeavesNoMiniPlayer()
    {
        SettingsTestEnvironment env(m_server);
        ScreenTestEnvironment::storeProgram("1", "ESSENTIALS");
        QVERIFY(ScreenTestEnvironment::storeSignedInMember());
        FakeSharedPlayer music;
        music.startPlaying(2);

        // A host screen is shown first so that the mini player can dock into its navigation
        // controller's toolbar.
        NavigationController *navigation =
            env.screens().show(std::make_unique<test::DockHost>(QStringLiteral("Discover")));
        // Docking shows the toolbar, which the check below confirms.
        QVERIFY(AudioDock::dockInNavigationController(navigation));
        QVERIFY(!navigation->isToolbarHidden());
        auto *settings = new SettingsViewController(0);
        // The spy is made before the push so a signal emitted during the push is not missed.
        QSignalSpy shown(settings, &SettingsViewController::rowsShown);
        navigation->pushViewController(settings, false);
        QVERIFY(shown.wait(5000));
        QVERIFY(navigation->toolbar()->isVisible());

        // Real animations make the stack swap slide, as in the application.
        Animation::setInstant(false);
        // Restores instant animations when the test ends, even when a check returns early.
        const auto instantBack = qScopeGuard([] { Animation::setInstant(true); });
        touch(settings, rowOf(settings, "signout"));
        QVERIFY(AlertRecorder::tapTopAlert(1));
        // The welcome screen is already on top while the slide is still running.
        auto *welcome = qobject_cast<WelcomeController *>(navigation->topViewController());
        QVERIFY(welcome);
        QVERIFY(!music.service().playing());
        QCOMPARE(music.engine().state(), AudioEngineState::Stopped);
        // The player's ticks go on during the slide and after it.
        for (int i = 0; i < 8; ++i) {
            // Advancing the position stands in for the player's ticks, which refresh the mini
            // player; 8 ticks of 100 ms cover the slide and the time after it.
            music.engine().position += 0.5;
            test::spin(100);
            // The failure message gives the tick at which the toolbar came back.
            QVERIFY2(navigation->isToolbarHidden(), qPrintable(QString::number(i)));
        }
        QCOMPARE(ScreenTestEnvironment::stackNames(navigation), QStringList{"Welcome"});
        QVERIFY(!navigation->toolbar()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!welcome->signIn()->isHidden(), 5000);
        // Whatever lies under the welcome screen's buttons is the welcome screen's.
        for (const Button *button : {welcome->signIn(), welcome->skipButton()}) {
            const QPoint centre = button->mapToGlobal(button->rect().center());
            // Finds the widget actually under each button's centre, so any overlay covering the
            // button would be found.
            QWidget *under = QApplication::widgetAt(centre);
            QVERIFY(under);
            // The widget under the centre must be the welcome view or inside it; otherwise the
            // failure message names it.
            QVERIFY2(welcome->view()->isAncestorOf(under) || under == welcome->view(),
                     qPrintable(under->objectName()));
        }
    }

    void headerPictureFadesInOnlyFromTheNetwork_data()
    {
        QTest::addColumn<bool>("fromNetwork");
        QTest::newRow("network") << true;
        QTest::newRow("cache") << false;
    }
    void headerPictureFadesInOnlyFromTheNetwork()
    {
        QFETCH(bool, fromNetwork);
        SettingsTestEnvironment env(m_server);
        // Turns on real animations so the fade can be observed.
        test::resetUi(false); // real animations
        auto images = std::make_shared<HeldImageSource>();
        // Every image load now waits in the held source until answer is called; cleanup removes
        // it.
        ImageSource::setShared(images);
        const AccountPtr member = ScreenTestEnvironment::storeSignedInMember();
        // A photo URL is stored so the header asks the image source for it.
        member->setPhotoURL(QUrl("https://images.test/ada.png"));
        QCOMPARE(RecordStore::save(member), SaveResult::Succeeded);
        SettingsViewController *settings = showSettings(env, 0);
        auto *header = dynamic_cast<SettingsHeaderCell *>(
            settings->tableView()->nodeForRow(rowOf(settings, "SettingsHeaderCell")));
        QVERIFY(header);
        auto *picture = qobject_cast<View *>(header->profile()->view());
        QVERIFY(picture);
        // The picture is 108 by 108 at (182, 20) within the header.
        QCOMPARE(picture->frame(), QRectF(182, 20, 108, 108));
        // Building the header started exactly one load.
        QCOMPARE(images->waiting.size(), 1);
        // The pixel shown before the answer, which must differ from the red delivered image.
        const QColor placeholder = header->profile()->image().pixelColor(0, 0);

        // Delivers the red image, marked as coming from the network or from the cache.
        images->answer(fromNetwork);
        QCOMPARE(header->profile()->image().pixelColor(0, 0), QColor(Qt::red));
        QVERIFY(placeholder != QColor(Qt::red));
        if (fromNetwork) {
            // An image from the network starts fully transparent and must reach full opacity
            // within 2 s.
            QCOMPARE(picture->alpha(), 0.0);
            QTRY_COMPARE_WITH_TIMEOUT(picture->alpha(), 1.0, 2000);
        } else {
            // An image from the cache is fully opaque at once.
            QCOMPARE(picture->alpha(), 1.0);
        }
    }

private:
    // Started once in initTestCase; tests count the requests it receives.
    BrandServer m_server;
};

QTEST_MAIN(TestSettingsScreen)
#include "tst_settingsscreen.moc"
