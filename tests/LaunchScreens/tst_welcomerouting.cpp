/*
 * Drives the welcome screen through its start-up routes against a scripted BrandServer fake. It
 * checks where the navigation stack ends, which buttons show, what the server receives, and which
 * alerts or progress overlays appear. The server is started once for the whole run. Before each
 * test function, init() clears the server's scripts and recorded requests and builds a fresh
 * ScreenTestEnvironment, and cleanup() drops it. Each row stores its member, program and feature
 * state before showWelcome() is called, so that state is in place when the screen loads.
 */
#include "App/AppServices.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Utility/PTTranslationService.h"
#include "View/Launch/PulsetideViewController.h"
#include "View/Launch/WelcomeController.h"
#include "tests/LaunchScreens/ScreenTestEnvironment.h"

#include <QTest>

using namespace pt;
using namespace pt::brandserver;
using pt::test::ScreenTestEnvironment;

namespace {

// Paths on the fake server whose recorded requests the tests count; the programs path is also
// scripted to fail or to answer late.
const QString kProgramsPath = QStringLiteral("/customers/programs");
const QString kMembershipPath = QStringLiteral("/subscriptions/detail");
const QString kProfilePath = QStringLiteral("/users/1001/profile");
const QString kValidatePath = QStringLiteral("/auth/validate");

// Looks up a translation key, so expected texts come from the same table the screens use.
QString localized(const char *key)
{
    return PTTranslationService::translate(QString::fromLatin1(key));
}

// Expects the welcome controller at index 0 of the stack. value(0) gives null on an empty stack,
// and qobject_cast gives null for any other type, so this is only meaningful while Welcome is the
// root.
WelcomeController *welcomeOf(NavigationController *navigation)
{
    return qobject_cast<WelcomeController *>(navigation->viewControllers().value(0));
}

// Null counts as not shown. isHidden() is used rather than isVisible(), so the answer does not
// depend on whether the parents or the window are visible.
bool isShown(const QWidget *widget)
{
    return widget && !widget->isHidden();
}

} // namespace

// The welcome screen's route for each start-up state, against the fake server.
class TestWelcomeRouting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A failed start here stops the case before any test function runs.
    void initTestCase() { QVERIFY(m_server.start()); }
    // Scripts and requests are cleared before the environment is rebuilt, so request counts start
    // from zero and no failure script from an earlier row can answer.
    void init()
    {
        m_server.clearScripts();
        m_server.clearRequests();
        // emplace destroys any previous environment and builds a new one bound to the same server.
        m_env.emplace(m_server);
        // Supplies the background images the welcome screen shows, which the image checks in
        // route() rely on.
        ScreenTestEnvironment::addLaunchImages();
    }
    void cleanup() { m_env.reset(); }

    // Each row gives the stored state (signed-in member, stored program, skip_login feature) and
    // the expected end. For example, the last row stores a member but no program, so Essentials is
    // expected only once the programs sync has answered.
    void route_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("programStored");
        QTest::addColumn<bool>("skipLogin");
        QTest::addColumn<QString>("screen");  // the only screen of the stack at the end
        QTest::addColumn<bool>("signInShown");
        QTest::addColumn<bool>("skipShown");

        QTest::newRow("signed out") << false << true << false << "Welcome" << true
                                    << false;
        QTest::newRow("signed out, skip_login on")
            << false << true << true << "Welcome" << true << true;
        QTest::newRow("signed out, nothing stored: no wait for programs")
            << false << false << false << "Welcome" << true << false;
        QTest::newRow("signed in with programs")
            << true << true << true << "Essentials" << false << false;
        QTest::newRow("signed in, programs arrive") << true << false << false
                                                    << "Essentials" << false << false;
    }
    void route()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, programStored);
        QFETCH(bool, skipLogin);
        QFETCH(QString, screen);
        QFETCH(bool, signInShown);
        QFETCH(bool, skipShown);

        // An empty feature object leaves skip_login off; the features are set before the screen is
        // shown.
        m_env->setFeatures(skipLogin ? QJsonObject{{"skip_login", true}} : QJsonObject{});
        if (signedIn)
            QVERIFY(ScreenTestEnvironment::storeSignedInMember());
        if (programStored)
            ScreenTestEnvironment::storeProgram(QStringLiteral("11"), QStringLiteral("ESSENTIALS"));

        NavigationController *navigation = m_env->showWelcome();
        WelcomeController *welcome = welcomeOf(navigation);
        QVERIFY(welcome);
        // Loaded: the image of the side shown set (the other waits for the window to turn),
        // sign-in hidden and disabled until the route says otherwise.
        QVERIFY(!welcome->backgroundPortrait()->image().isNull());
        QVERIFY(welcome->backgroundLandscape()->image().isNull());
        QCOMPARE(welcome->backgroundPortrait()->alpha(), 1.0);
        QCOMPARE(welcome->backgroundLandscape()->alpha(), 0.0);
        QVERIFY(!isShown(welcome->signIn()));

        // Welcome rows wait up to 5 seconds for sign-in to appear and then check its layout. The
        // other rows wait until the stack holds only the named screen, meaning Welcome was
        // replaced, not covered by a push.
        if (screen == QLatin1String("Welcome")) {
            QTRY_VERIFY_WITH_TIMEOUT(isShown(welcome->signIn()), 5000);
            QVERIFY(welcome->signIn()->isEnabled());
            QCOMPARE(isShown(welcome->skipButton()), skipShown);
            // With skip shown the sign-in button stands above it, else at the bottom.
            QCOMPARE(welcome->signInSkipSpaceConstraint().winsOver(welcome->signInBottomConstraint()),
                     skipShown);
            // The frame comparison needs both buttons laid out, so it runs only when skip is
            // shown.
            if (skipShown)
                QVERIFY(welcome->signIn()->frame().bottom() <= welcome->skipButton()->frame().top());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(ScreenTestEnvironment::stackNames(navigation),
                                      QStringList{screen}, 5000);
        }
        // Ties the signInShown column to the route: sign-in must be expected exactly on the
        // Welcome rows, so an inconsistent row fails here.
        QCOMPARE(signInShown, screen == QLatin1String("Welcome"));
        // No alert may appear on any of these routes, and every progress overlay must be gone
        // within the timeout.
        QVERIFY(AlertRecorder::history().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(ProgressHud::visibleHuds().isEmpty(), 5000);
    }

    // A signed-in member whose programs request fails with 500 after 300 ms; the delay leaves time
    // to observe the overlay before the failure arrives.
    void programsFailBehindTheOverlay()
    {
        QVERIFY(ScreenTestEnvironment::storeSignedInMember());
        m_server.script("GET", kProgramsPath,
                        {.status = 500, .delay = std::chrono::milliseconds(300)});

        NavigationController *navigation = m_env->showWelcome();
        WelcomeController *welcome = welcomeOf(navigation);
        // While the request waits, exactly one overlay must show, in the Light style with the
        // in-progress text.
        QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::visibleHuds().size(), 1, 5000);
        QCOMPARE(ProgressHud::visibleHuds().first()->text(), localized("hud.in_progress_message"));
        QCOMPARE(ProgressHud::visibleHuds().first()->style(), ProgressHud::Style::Light);

        // The failure alert takes the overlay's place: once it is up, no overlay remains, and it
        // offers only the close button.
        QTRY_COMPARE_WITH_TIMEOUT(ScreenTestEnvironment::topAlertTitle(),
                                  localized("welcome.program_retrieve.unsuccessful.alert.title"), 5000);
        const AlertContent alert = AlertRecorder::topAlert()->content();
        QCOMPARE(alert.message, localized("welcome.program_retrieve.unsuccessful.alert.message"));
        QCOMPARE(alert.cancelButton, localized("welcome.program_retrieve.unsuccessful.alert.close_button"));
        QVERIFY(alert.otherButtons.isEmpty());
        QVERIFY(ProgressHud::visibleHuds().isEmpty());
        // Closing leaves the welcome screen as it was: no sign-in choice on this path.
        QVERIFY(AlertRecorder::tapTopAlert(0));
        QCOMPARE(ScreenTestEnvironment::stackNames(navigation), QStringList{"Welcome"});
        QVERIFY(!isShown(welcome->signIn()));
    }

    // One row with a stored token and one without, to count which requests a single showing makes.
    void requestsPerShowing_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("stored token") << true;
        QTest::newRow("no stored token") << false;
    }
    void requestsPerShowing()
    {
        QFETCH(bool, signedIn);
        if (signedIn)
            QVERIFY(ScreenTestEnvironment::storeSignedInMember());
        ScreenTestEnvironment::storeProgram(QStringLiteral("11"), QStringLiteral("ESSENTIALS"));

        m_env->showWelcome();
        // Programs and membership are each asked once per showing; QTRY stops as soon as the count
        // reaches 1.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requests(kProgramsPath).size(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requests(kMembershipPath).size(), 1, 5000);
        if (signedIn) {
            QTRY_COMPARE_WITH_TIMEOUT(m_server.requests(kProfilePath).size(), 1, 5000);
            QTRY_COMPARE_WITH_TIMEOUT(m_server.requests(kValidatePath).size(), 1, 5000);
        } else {
            // Absence can only be judged after waiting, so the loop is spun for 200 ms before the
            // profile and validate counts are checked at zero.
            test::spin(200);
            QCOMPARE(m_server.requests(kProfilePath).size(), 0);
            QCOMPARE(m_server.requests(kValidatePath).size(), 0);
        }
    }

    // A validate answer with result false must post one accountinvalid notification through the
    // default center.
    void refusedValidationPostsAccountInvalid()
    {
        QVERIFY(ScreenTestEnvironment::storeSignedInMember());
        ScreenTestEnvironment::storeProgram(QStringLiteral("11"), QStringLiteral("ESSENTIALS"));
        m_server.script("GET", kValidatePath, {.status = 200, .body = "{\"result\":false}"});
        // The lambda counts by reference. The observer is held in a local until the function
        // returns, so the lambda keeps counting during the wait.
        int notices = 0;
        const NotificationObserver observer = NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("accountinvalid"), [&notices](const Notification &) { ++notices; });

        m_env->showWelcome();
        QTRY_COMPARE_WITH_TIMEOUT(notices, 1, 5000);
    }

    // Signed out, UpdatePassword must land over Welcome; signed in, it must land over Essentials.
    void pendingResetTokenPushesUpdatePassword_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QStringList>("stack");
        QTest::newRow("signed out") << false << QStringList{"Welcome", "UpdatePassword"};
        QTest::newRow("signed in") << true << QStringList{"Essentials", "UpdatePassword"};
    }
    void pendingResetTokenPushesUpdatePassword()
    {
        QFETCH(bool, signedIn);
        QFETCH(QStringList, stack);
        if (signedIn)
            QVERIFY(ScreenTestEnvironment::storeSignedInMember());
        ScreenTestEnvironment::storeProgram(QStringLiteral("11"), QStringLiteral("ESSENTIALS"));
        // A reset token stored before the screen shows is what the route must turn into an
        // UpdatePassword push.
        SharedData::shared().setValue(SharedData::ResetPasswordTokenKey, QStringLiteral("T-1"));
        // Animations are made real here, so the appearance check below can tell whether the push
        // itself ran without animation.
        Animation::setInstant(false);

        NavigationController *navigation = m_env->showWelcome();
        QList<ViewController *> pushed;
        // Records each time UpdatePassword becomes the top screen, to prove it is pushed once and
        // not again while the stack settles.
        const auto watch = connect(navigation, &NavigationController::stackChanged, this, [&] {
            ViewController *top = navigation->topViewController();
            if (top && top->objectName() == QLatin1String("UpdatePassword"))
                pushed << top;
        });
        QTRY_COMPARE_WITH_TIMEOUT(ScreenTestEnvironment::stackNames(navigation), stack, 5000);
        // Disconnected before the root is replaced, so the second showing is not counted.
        disconnect(watch);
        QCOMPARE(pushed.size(), 1);
        // Pushed without animation: on screen at once, with no slide still running.
        QCOMPARE(pushed.first()->appearanceState(), ViewController::AppearanceState::Appeared);
        // Ends any transition still running before the root is swapped.
        navigation->finishTransition();

        // A later showing of the welcome screen (after a sign-out) does not bring the used
        // link back.
        navigation->setRootViewController(
            StoryboardRegistry::shared().instantiateInitialViewController("Launch"), false);
        // Counts as routed when a welcome root shows its sign-in, or, when the member was sent on,
        // when Essentials is the first screen.
        const auto routed = [navigation] {
            WelcomeController *welcome = welcomeOf(navigation);
            return welcome ? isShown(welcome->signIn())
                           : ScreenTestEnvironment::stackNames(navigation).first() == "Essentials";
        };
        QTRY_VERIFY_WITH_TIMEOUT(routed(), 5000);
        // A short spin lets a late UpdatePassword push surface before the stack is checked.
        test::spin(50);
        QVERIFY(!ScreenTestEnvironment::stackNames(navigation).contains("UpdatePassword"));
    }

    void linkInRunningApplicationPushesUpdatePassword_data()
    {
        QTest::addColumn<bool>("afterRouting");
        QTest::newRow("after the welcome screen routed") << true;
        // A link given on the command line arrives while the first decision is delivered.
        QTest::newRow("while the decision is on its way") << false;
    }
    void linkInRunningApplicationPushesUpdatePassword()
    {
        QFETCH(bool, afterRouting);
        // Link handling is installed before the screen is shown, so both rows can hand over a
        // link.
        UpdatePasswordPresentation::installResetLinkHandling();
        NavigationController *navigation = m_env->showWelcome();
        // In the second row, the link is handed over straight after showing, before the route has
        // settled.
        if (afterRouting)
            QTRY_VERIFY_WITH_TIMEOUT(isShown(welcomeOf(navigation)->signIn()), 5000);

        // The last path segment of a reset link becomes the stored reset token, as the SharedData
        // check below confirms.
        AppServices::resetLinkHandler()(QUrl(QStringLiteral("pulsetidedemo-debug://reset/T-9")));
        QTRY_COMPARE_WITH_TIMEOUT(ScreenTestEnvironment::stackNames(navigation),
                                  (QStringList{"Welcome", "UpdatePassword"}), 5000);
        QCOMPARE(SharedData::shared().value(SharedData::ResetPasswordTokenKey).toString(),
                 QStringLiteral("T-9"));
        // The spin gives a duplicate push time to happen; the stack must still hold exactly two
        // screens.
        test::spin(50);
        QCOMPARE(navigation->viewControllers().size(), 2);
        // Not a reset link: nothing more is shown.
        AppServices::resetLinkHandler()(QUrl(QStringLiteral("pulsetidedemo-debug://other/T-9")));
        QCOMPARE(navigation->viewControllers().size(), 2);
        AppServices::resetAll();
    }

    // programRequests counts every programs request, including the start-up decision's own: 1 with
    // a stored program, 2 when the skip has to wait for a new sync.
    void skip_data()
    {
        QTest::addColumn<bool>("programStored");
        QTest::addColumn<int>("programRequests"); // the decision's sync included
        QTest::newRow("stored program: straight on, no sync") << true << 1;
        QTest::newRow("no program: wait for a new sync") << false << 2;
    }
    void skip()
    {
        QFETCH(bool, programStored);
        QFETCH(int, programRequests);
        m_env->setFeatures(QJsonObject{{"skip_login", true}});
        if (programStored)
            ScreenTestEnvironment::storeProgram(QStringLiteral("11"), QStringLiteral("ESSENTIALS"));
        else // the start-up decision's own sync brings none
            m_server.script("GET", kProgramsPath, {.status = 500, .times = 1});

        NavigationController *navigation = m_env->showWelcome();
        WelcomeController *welcome = welcomeOf(navigation);
        QTRY_VERIFY_WITH_TIMEOUT(isShown(welcome->skipButton()), 5000);
        // The decision's own request must have arrived and settled before the tap, so any second
        // request can only come from the skip.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requests(kProgramsPath).size(), 1, 5000);
        test::spin(50);

        // Without a stored program, the tap shows one ExtraLight overlay at once while it waits;
        // with one, no overlay appears.
        welcome->skipButton()->tap();
        if (!programStored) {
            QCOMPARE(ProgressHud::visibleHuds().size(), 1);
            QCOMPARE(ProgressHud::visibleHuds().first()->style(), ProgressHud::Style::ExtraLight);
        } else {
            QVERIFY(ProgressHud::visibleHuds().isEmpty());
        }
        QTRY_COMPARE_WITH_TIMEOUT(ScreenTestEnvironment::stackNames(navigation),
                                  QStringList{"Essentials"}, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(ProgressHud::visibleHuds().isEmpty(), 5000);
        test::spin(100);
        // After the spin, the total number of programs requests must equal the row's count
        // exactly.
        QCOMPARE(m_server.requests(kProgramsPath).size(), programRequests);
    }

    // The root screen hands over to the welcome screen showing the same decode of the image;
    // the landscape image comes when the screen turns.
    void theRootHandsItsImageOnAndTurningBringsTheOtherSide()
    {
        // The raw pointer is used only before the hand-over to Welcome, while the navigation still
        // holds the root screen.
        auto root = std::make_unique<PulsetideViewController>();
        PulsetideViewController *rootScreen = root.get();
        NavigationController *navigation = m_env->show(std::move(root));
        QVERIFY(!rootScreen->backgroundPortrait()->image().isNull());
        QVERIFY(rootScreen->backgroundLandscape()->image().isNull());
        // QImage::cacheKey identifies the image data, so an equal key on the welcome screen means
        // the same decode was handed on, not loaded again.
        const qint64 shown = rootScreen->backgroundPortrait()->image().cacheKey();

        QTRY_COMPARE_WITH_TIMEOUT(ScreenTestEnvironment::stackNames(navigation),
                                  QStringList{"Welcome"}, 5000);
        WelcomeController *welcome = welcomeOf(navigation);
        QCOMPARE(welcome->backgroundPortrait()->image().cacheKey(), shown);
        QVERIFY(welcome->backgroundLandscape()->image().isNull());

        // The call with arguments 4 and 0 must set the landscape image synchronously. Its alpha
        // then has to reach 1, while the portrait image keeps the same key.
        welcome->willRotateToInterfaceOrientationDuration(4, 0);
        QVERIFY(!welcome->backgroundLandscape()->image().isNull());
        QCOMPARE(welcome->backgroundLandscape()->image().deviceIndependentSize(), QSizeF(568, 320));
        QTRY_COMPARE(welcome->backgroundLandscape()->alpha(), 1.0);
        QCOMPARE(welcome->backgroundPortrait()->image().cacheKey(), shown);
    }

    // Tapping sign-in pushes Login over Welcome straight away; once the transition finishes, the
    // navigation bar is visible.
    void signInPushesTheSignInScreen()
    {
        NavigationController *navigation = m_env->showWelcome();
        WelcomeController *welcome = welcomeOf(navigation);
        QTRY_VERIFY_WITH_TIMEOUT(isShown(welcome->signIn()), 5000);
        welcome->signIn()->tap();
        QCOMPARE(ScreenTestEnvironment::stackNames(navigation), (QStringList{"Welcome", "Login"}));
        navigation->finishTransition();
        QVERIFY(!navigation->isNavigationBarHidden());
    }

private:
    BrandServer m_server;
    std::optional<ScreenTestEnvironment> m_env;
};

QTEST_MAIN(TestWelcomeRouting)
#include "tst_welcomerouting.moc"
