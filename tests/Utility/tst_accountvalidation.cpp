/*
 * Qt tests for AccountValidation that post its account-invalid notification against a navigation
 * stack of RecordingController screens and inspect the alerts recorded by AlertRecorder. init
 * gives each test a fresh temporary home and clean UI and alert state. It also installs a sign-out
 * handler that only counts calls and clears storedToken, and registers a Launch storyboard whose
 * initial scene is a RecordingController named Welcome. Tests register screens, post the notice,
 * tap the alert's first button and check the handler's effects and the resulting stack. cleanup
 * taps away leftover alerts before the handler is removed and storage and the application are
 * reset.
 */
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Storage/RecordStore.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/NavigationController.h"
#include "Services/Account/AccountService.h"
#include "Services/Storage/StorageService.h"
#include "Support/TestSupport.h"
#include "Utility/PTTranslationService.h"
#include "Utility/UI/AccountValidation.h"
#include "tests/PlatformUI/UiTestSupport.h"

#include <QPointer>
#include <QTest>
#include <thread>

using pt::test::RecordingController;

class TestAccountValidation : public QObject
{
    Q_OBJECT

private:
    // Filled by the RecordingController screens; the tests look for entries such as
    // "Welcome:didAppear".
    QStringList log;
    // storedToken and signOuts change only through the test sign-out handler, so they show whether
    // and how often tapping the alert ran it.
    QString storedToken;
    int signOuts = 0;
    // Reassigning in init destroys the previous test's temporary home before the new one is used.
    std::unique_ptr<pt::test::TempHome> home;

    // A navigation stack of the named screens, shown in the window.
    pt::NavigationController *showStack(const QStringList &names)
    {
        // The first name becomes the root and the rest are pushed without animation, so the last
        // name ends up on top.
        auto *nav = new pt::NavigationController(new RecordingController(names.first(), &log));
        for (const QString &name : names.mid(1))
            nav->pushViewController(new RecordingController(name, &log), false);
        pt::Application::shared().setRootViewController(nav);
        pt::Application::shared().keyWindow()->show();
        return nav;
    }

    // Static, so a std::thread can run it directly in the worker-thread test.
    static void postAccountInvalid()
    {
        pt::NotificationCenter::defaultCenter().post(AccountValidation::AccountInvalidNotification);
    }

    static QStringList stackNames(const pt::NavigationController *nav)
    {
        QStringList names;
        // Names come out in viewControllers() order, which the expected lists in the tests follow.
        for (const auto *screen : nav->viewControllers())
            names << screen->objectName();
        return names;
    }

private Q_SLOTS:
    void init()
    {
        home = std::make_unique<pt::test::TempHome>();
        pt::test::resetUi();
        pt::AlertRecorder::clearHistory();
        log.clear();
        storedToken = QStringLiteral("encrypted-token");
        signOuts = 0;
        // Stands in for the account sign-out; the storage test clears it again to get the real
        // behaviour.
        AccountValidation::setSignOutHandler([this] {
            ++signOuts;
            storedToken.clear();
        });
        // Tapping the alert is expected to leave this storyboard's initial scene as the only
        // screen.
        pt::Storyboard &launch = pt::StoryboardRegistry::shared().registerStoryboard("Launch");
        launch.setInitialScene(
            "Welcome", [this] { return std::make_unique<RecordingController>("Welcome", &log); });
    }

    void cleanup()
    {
        // Taps button 0 of each remaining alert until none is left; this runs while the test
        // handler is still installed.
        while (pt::AlertRecorder::tapTopAlert(0)) {
        }
        AccountValidation::setSignOutHandler({});
        StorageService::close();
        pt::Application::shared().resetForTests();
        pt::test::spin(0);
    }

    void oneAlertPerRegisteredScreen_data()
    {
        QTest::addColumn<QStringList>("registered");
        QTest::addColumn<QStringList>("unregistered");
        QTest::addColumn<int>("alerts");
        QTest::newRow("none registered") << QStringList() << QStringList() << 0;
        QTest::newRow("one screen") << QStringList{"Discover"} << QStringList() << 1;
        // Registering the same screen twice must still give only one alert.
        QTest::newRow("registered twice counts once")
            << QStringList{"Discover", "Discover"} << QStringList() << 1;
        QTest::newRow("two screens") << QStringList{"Discover", "Detail"} << QStringList() << 2;
        QTest::newRow("registered then unregistered")
            << QStringList{"Discover"} << QStringList{"Discover"} << 0;
        // Unregistering a screen that was never registered leaves Discover's registration in
        // place, so one alert is expected.
        QTest::newRow("unregistered without registering")
            << QStringList{"Discover"} << QStringList{"Settings"} << 1;
    }

    void oneAlertPerRegisteredScreen()
    {
        QFETCH(QStringList, registered);
        QFETCH(QStringList, unregistered);
        QFETCH(int, alerts);
        pt::NavigationController *nav = showStack({"Discover", "Detail", "Settings"});
        // The static_cast gives both returns the same pointer type so the lambda's return type can
        // be deduced; an unknown name yields nullptr.
        auto screen = [nav](const QString &name) {
            for (auto *controller : nav->viewControllers()) {
                if (controller->objectName() == name)
                    return controller;
            }
            return static_cast<pt::ViewController *>(nullptr);
        };
        for (const QString &name : registered)
            AccountValidation::registerForAccountValidationNotices(screen(name));
        for (const QString &name : unregistered)
            AccountValidation::unregisterForAccountValidationNotices(screen(name));

        postAccountInvalid();
        QCOMPARE(pt::AlertRecorder::visibleAlerts().size(), alerts);
        // History was cleared in init, so it holds only this test's alerts, and each must use the
        // translated texts with a cancel button and nothing else.
        for (const pt::AlertContent &content : pt::AlertRecorder::history()) {
            const auto tr = &PTTranslationService::translate;
            QCOMPARE(content.title, tr("login.login_screen.unsuccessful.alert.title"));
            QCOMPARE(content.message, tr("login.login_screen.unsuccessful.alert.message"));
            QCOMPARE(content.cancelButton,
                     tr("login.login_screen.unsuccessful.alert.close_button"));
            QVERIFY(content.otherButtons.isEmpty());
        }
    }

    void buttonSignsOutAndLeavesOnlyTheLaunchScreen()
    {
        pt::NavigationController *nav = showStack({"Discover", "Detail"});
        AccountValidation::registerForAccountValidationNotices(nav->topViewController());
        postAccountInvalid();
        // Showing the alert alone must not sign out; only the tap does.
        QCOMPARE(signOuts, 0);
        QVERIFY(pt::AlertRecorder::tapTopAlert(0));

        QCOMPARE(signOuts, 1);
        QVERIFY(storedToken.isEmpty());
        QCOMPARE(stackNames(nav), QStringList{"Welcome"});
        QVERIFY(nav->topViewController()->storyboard());
        QCOMPARE(nav->topViewController()->storyboard()->name(), QStringLiteral("Launch"));
        // Completes the pending transition so Welcome gets its didAppear, which is then polled for
        // up to 2000 ms.
        nav->finishTransition();
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("Welcome:didAppear"), 2000);
    }

    void releasedScreenStillSignsOutButNavigatesNowhere()
    {
        pt::NavigationController *nav = showStack({"Discover", "Detail"});
        // The QPointer turns null once the screen is destroyed, which is how the test waits for
        // the pop to release it.
        QPointer<pt::ViewController> detail = nav->topViewController();
        AccountValidation::registerForAccountValidationNotices(detail);
        postAccountInvalid();
        QCOMPARE(pt::AlertRecorder::visibleAlerts().size(), 1);

        nav->popViewController(false);
        QTRY_VERIFY_WITH_TIMEOUT(detail.isNull(), 2000);
        // The alert outlives its screen: tapping still signs out, but the stack is left as it was
        // after the pop.
        QVERIFY(pt::AlertRecorder::tapTopAlert(0));
        QCOMPARE(signOuts, 1);
        QCOMPARE(stackNames(nav), QStringList{"Discover"});

        // The released screen's observation went with it.
        postAccountInvalid();
        QVERIFY(pt::AlertRecorder::visibleAlerts().isEmpty());
    }

    void buttonClearsTheStoredTokenThroughTheAccountService()
    {
        // The account is saved with a non-empty token, so AccountService reports it active before
        // the tap.
        QVERIFY(StorageService().open());
        auto account = pt::RecordStore::make<Account>();
        account->setIdentifier(QStringLiteral("1001"));
        account->setAccount(QStringLiteral("demo@pulsetide.test"));
        account->setEmail(QStringLiteral("demo@pulsetide.test"));
        account->setCustomerIdentifier(QStringLiteral("42"));
        account->setServerCreatedAt(QDateTime::fromSecsSinceEpoch(1'600'000'000, Qt::UTC));
        account->setServerUpdatedAt(QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
        account->setEncryptedAuthenticationToken(QByteArray("sealed-token"));
        QCOMPARE(pt::RecordStore::save(account), pt::SaveResult::Succeeded);
        // The local reference is dropped so the later checks read the record back through
        // AccountService.
        account.reset();
        QVERIFY(AccountService().hasActiveAccount());

        AccountValidation::setSignOutHandler({}); // the real sign-out
        pt::NavigationController *nav = showStack({"Discover"});
        AccountValidation::registerForAccountValidationNotices(nav->topViewController());
        postAccountInvalid();
        QVERIFY(pt::AlertRecorder::tapTopAlert(0));

        // After the tap the token is emptied while the record itself and its email stay stored.
        QVERIFY(!AccountService().hasActiveAccount());
        const AccountPtr stored = AccountService().account();
        QVERIFY(stored);
        QVERIFY(stored->encryptedAuthenticationToken().isEmpty());
        QCOMPARE(stored->email(), QStringLiteral("demo@pulsetide.test")); // kept for the form
        QCOMPARE(stackNames(nav), QStringList{"Welcome"});
    }

    void noticeFromAWorkerIsAnsweredOnTheMainThread()
    {
        pt::NavigationController *nav = showStack({"Discover"});
        AccountValidation::registerForAccountValidationNotices(nav->topViewController());
        // The notice is posted from another thread; joining first means the alert can only come
        // from work queued to the main thread.
        std::thread worker(&TestAccountValidation::postAccountInvalid);
        worker.join();
        QTRY_COMPARE_WITH_TIMEOUT(pt::AlertRecorder::visibleAlerts().size(), 1, 2000);
        // The test object lives on the main thread, so this checks that the alert was created
        // there.
        QVERIFY(pt::AlertRecorder::topAlert()->thread() == thread());
    }
};

QTEST_MAIN(TestAccountValidation)
#include "tst_accountvalidation.moc"
