/*
 * Drives the password-reset screens against a scripted local server and checks what each step
 * shows, what it sends and what it leaves on the navigation stack. Each test gets a fresh
 * ScreenTestEnvironment from init(), built over the server after its scripts and recorded requests
 * are cleared, so replies scripted in one test never reach the next. One helper pushes the sign-in
 * screen from the welcome screen. The other shows the Essentials storyboard and stores a reset
 * token in SharedData before pushing the set-password screen. Assertions read the top alert
 * through AlertRecorder, the screen names on the stack, and the request bodies the server recorded
 * for the reset and update paths.
 */
#include "Platform/UI/Button.h"
#include "Platform/UI/Indicators.h"
#include "Platform/UI/TextField.h"
#include "Services/Account/AccountService.h"
#include "Utility/PTTranslationService.h"
#include "View/Launch/WelcomeController.h"
#include "View/Login/LoginController.h"
#include "View/Login/RequestedPasswordResetController.h"
#include "View/Login/RequestingPasswordResetController.h"
#include "View/Login/UpdatePasswordController.h"
#include "tests/LaunchScreens/ScreenTestEnvironment.h"

using namespace pt;
using namespace pt::brandserver;
using pt::test::ApiTestEnvironment;
using pt::test::ScreenTestEnvironment;

namespace {

// Path the reset request is posted to; requestedEmails() and the request counts filter recorded
// requests by it.
const QString kResetPath = QStringLiteral("/auth/password/reset");
// Contains the token T-1 that the tests store before pushing the set-password screen, so requests
// counted under this path only match when that token is the one stored.
const QString kUpdatePath = QStringLiteral("/auth/T-1/password");

// Looks the key up through the same translation service the screens use, so comparisons hold
// whatever text the current language gives.
QString localized(const char *key)
{
    return PTTranslationService::translate(QString::fromLatin1(key));
}

} // namespace

// Requesting a reset from the sign-in screen, and setting the new password from a link.
class TestPasswordResetScreens : public QObject
{
    Q_OBJECT

    // Welcome, then the sign-in screen pushed from it with the e-mail typed.
    LoginController *showSignInFromWelcome(const QString &email)
    {
        // Replaces m_navigation so later stack checks look at the controller the welcome screen
        // was shown in.
        m_navigation = m_env->showWelcome();
        auto *welcome = qobject_cast<WelcomeController *>(m_navigation->topViewController());
        // The sign-in button is only tapped once it is visible; after 5000 ms without it the
        // helper returns null, which each caller's QVERIFY turns into a failure.
        if (!QTest::qWaitFor([welcome] { return !welcome->signIn()->isHidden(); }, 5000))
            return nullptr;
        welcome->signIn()->tap();
        auto *login = qobject_cast<LoginController *>(m_navigation->topViewController());
        // An empty string leaves the field empty, which is the case forgotPasswordWithoutEmail
        // relies on.
        login->emailField()->setText(email);
        return login;
    }

    // Collects the email of each recorded reset request in the order received, so a retry shows up
    // as the same address twice.
    QStringList requestedEmails() const
    {
        QStringList emails;
        for (const ServerRequest &request : m_server.requests(kResetPath))
            emails << request.jsonBody().value("email").toString();
        return emails;
    }

    UpdatePasswordController *showUpdatePassword()
    {
        // The Essentials storyboard's initial controller becomes the stack root, which is why
        // stack checks after the set-password screen expect Essentials beneath it.
        m_navigation = m_env->show(
            StoryboardRegistry::shared().instantiateInitialViewController("Essentials"));
        // Stored before the push, matching the T-1 in the update path the scripts and counts use.
        SharedData::shared().setValue(SharedData::ResetPasswordTokenKey, QStringLiteral("T-1"));
        auto *screen = qobject_cast<UpdatePasswordController *>(
            UpdatePasswordPresentation::pushUpdatePasswordScreen());
        screen->view();
        return screen;
    }

private Q_SLOTS:
    // One server serves the whole test case; if it fails to start, initTestCase fails and no test
    // runs.
    void initTestCase() { QVERIFY(m_server.start()); }
    void init()
    {
        m_server.clearScripts();
        m_server.clearRequests();
        // Each test builds a new environment here, and cleanup() destroys it before the next
        // init().
        m_env.emplace(m_server);
    }
    void cleanup() { m_env.reset(); }

    // With no email typed, tapping forgot-password raises an alert and pushes nothing, so the
    // stack stays Welcome, Login.
    void forgotPasswordWithoutEmail()
    {
        LoginController *login = showSignInFromWelcome(QString());
        QVERIFY(login);
        login->forgotPassword()->tap();
        const AlertContent alert = AlertRecorder::topAlert()->content();
        QCOMPARE(alert.title, localized("password_reset.login_screen.missing_email.alert.title"));
        QCOMPARE(alert.message, localized("password_reset.login_screen.missing_password.alert.message"));
        QCOMPARE(alert.cancelButton,
                 localized("password_reset.login_screen.missing_password.alert.close_button"));
        QCOMPARE(ScreenTestEnvironment::stackNames(m_navigation),
                 (QStringList{"Welcome", "Login"}));
    }

    void requestRetryThenConfirmation()
    {
        // times = 1 makes only the first reset request get a 500; the retry then reaches the
        // server's default reply, which the test shows leads to the confirmation.
        m_server.script("POST", kResetPath, {.status = 500, .times = 1});
        LoginController *login = showSignInFromWelcome(QStringLiteral("demo@pulsetide.test"));
        QVERIFY(login);
        login->forgotPassword()->tap();
        auto *requesting =
            qobject_cast<RequestingPasswordResetController *>(m_navigation->topViewController());
        QVERIFY(requesting);
        QCOMPARE(requesting->email(), QStringLiteral("demo@pulsetide.test"));
        // While the request is running, the back button is hidden and the indicator animates.
        QVERIFY(requesting->navigationItem()->hidesBackButton());
        QVERIFY(requesting->indicator()->isAnimating());

        QTRY_COMPARE_WITH_TIMEOUT(ScreenTestEnvironment::topAlertTitle(),
                                  localized("password_reset.request.failure.alert.title"), 5000);
        const AlertContent alert = AlertRecorder::topAlert()->content();
        QCOMPARE(alert.cancelButton, localized("password_reset.request.failure.alert.close_button"));
        QCOMPARE(alert.otherButtons,
                 QStringList{localized("password_reset.request.failure.alert.try_again_button")});
        // The failure alert stops the indicator; tapping button 1, try again, restarts it and
        // sends the request again.
        QVERIFY(!requesting->indicator()->isAnimating());

        QVERIFY(AlertRecorder::tapTopAlert(1));
        QVERIFY(requesting->indicator()->isAnimating());
        // The confirmation takes the requesting screen out, so closing it returns to sign-in.
        QTRY_COMPARE_WITH_TIMEOUT(ScreenTestEnvironment::stackNames(m_navigation),
                                  (QStringList{"Welcome", "Login", "RequestedPasswordReset"}),
                                  5000);
        // Two requests with the same address: the failed one and the retry.
        QCOMPARE(requestedEmails(), (QStringList{"demo@pulsetide.test", "demo@pulsetide.test"}));
        // Only the last request's app_scheme field is checked, against the fixed scheme text.
        QCOMPARE(m_server.requests(kResetPath).last().jsonBody().value("app_scheme").toString(),
                 QStringLiteral("pulsetidedemo-debug"));

        auto *requested =
            qobject_cast<RequestedPasswordResetController *>(m_navigation->topViewController());
        // Dismissing the confirmation returns to Login, because the requesting screen is no longer
        // on the stack.
        requested->dismissButton()->tap();
        QCOMPARE(ScreenTestEnvironment::stackNames(m_navigation),
                 (QStringList{"Welcome", "Login"}));
    }

    // A reset link opened over the confirmation and then closed must leave the same confirmation
    // on top and the stack unchanged.
    void closeAfterAResetLinkOverTheConfirmationReturnsToSignIn()
    {
        LoginController *login = showSignInFromWelcome(QStringLiteral("demo@pulsetide.test"));
        QVERIFY(login);
        login->forgotPassword()->tap();
        QTRY_COMPARE_WITH_TIMEOUT(ScreenTestEnvironment::stackNames(m_navigation),
                                  (QStringList{"Welcome", "Login", "RequestedPasswordReset"}),
                                  5000);
        // Completes the pending push so that topViewController reports the confirmation screen.
        m_navigation->finishTransition();
        auto *requested =
            qobject_cast<RequestedPasswordResetController *>(m_navigation->topViewController());
        QVERIFY(requested);

        // The mail's link opens the set-password screen over the confirmation; it is closed.
        SharedData::shared().setValue(SharedData::ResetPasswordTokenKey, QStringLiteral("T-1"));
        auto *update = qobject_cast<UpdatePasswordController *>(
            UpdatePasswordPresentation::pushUpdatePasswordScreen());
        QVERIFY(update);
        m_navigation->finishTransition();
        // Closes the set-password screen; the transition is finished and spin(0) lets queued
        // events run before the stack is read.
        update->launchApplication();
        m_navigation->finishTransition();
        test::spin(0);
        // Compares pointers, so the same confirmation instance must be back on top, not a new one.
        QCOMPARE(m_navigation->topViewController(), requested);
        QCOMPARE(ScreenTestEnvironment::stackNames(m_navigation),
                 (QStringList{"Welcome", "Login", "RequestedPasswordReset"}));

        requested->dismissButton()->tap();
        m_navigation->finishTransition();
        QCOMPARE(ScreenTestEnvironment::stackNames(m_navigation),
                 (QStringList{"Welcome", "Login"}));
    }

    // Tapping close, button 0, on the failure alert pops to the root and drops Login as well, and
    // no second request is sent.
    void closeAfterFailureReturnsToTheRoot()
    {
        // No times count is given here; the test still expects exactly one reset request, as the
        // count at its end checks.
        m_server.script("POST", kResetPath, {.status = 500});
        LoginController *login = showSignInFromWelcome(QStringLiteral("demo@pulsetide.test"));
        QVERIFY(login);
        login->forgotPassword()->tap();
        QTRY_COMPARE_WITH_TIMEOUT(ScreenTestEnvironment::topAlertTitle(),
                                  localized("password_reset.request.failure.alert.title"), 5000);
        QVERIFY(AlertRecorder::tapTopAlert(0));
        QCOMPARE(ScreenTestEnvironment::stackNames(m_navigation), QStringList{"Welcome"});
        QCOMPARE(m_server.requests(kResetPath).size(), 1);
    }

    // Shown alone as the root, the confirmation has nothing below it to remove and stays the only
    // entry.
    void confirmationAloneRemovesNothing()
    {
        m_navigation = m_env->show(
            StoryboardRegistry::shared().storyboard("Login")->instantiateViewController(
                "RequestedPasswordReset"));
        test::spin(0);
        QCOMPARE(ScreenTestEnvironment::stackNames(m_navigation),
                 QStringList{"RequestedPasswordReset"});
    }

    // Tapping set-password with an empty field raises an alert instead of sending. The progress
    // indicator animates while the alert is up, then stops with the button shown again once the
    // alert is closed.
    void emptyPasswordSendsNothing()
    {
        UpdatePasswordController *screen = showUpdatePassword();
        QVERIFY(screen->password()->isSecureTextEntry());
        screen->setPasswordButton()->tap();
        const AlertContent alert = AlertRecorder::topAlert()->content();
        QCOMPARE(alert.title, localized("password_reset.update_screen.missing_password.alert.title"));
        QCOMPARE(alert.message, localized("password_reset.update_screen.missing_password.alert.message"));
        QCOMPARE(alert.cancelButton,
                 localized("password_reset.update_screen.missing_password.alert.close_button"));
        QVERIFY(screen->progress()->isAnimating());
        QVERIFY(AlertRecorder::tapTopAlert(0));
        QVERIFY(!screen->progress()->isAnimating());
        QVERIFY(!screen->setPasswordButton()->isHidden());
        // Waits 100 ms so that a request sent late would already have reached the server before
        // the check.
        test::spin(100);
        // Any request whose path ends in /password counts as an update attempt, whatever token it
        // carries.
        QVERIFY(m_server.requests().isEmpty() ||
                std::none_of(m_server.requests().cbegin(), m_server.requests().cend(),
                             [](const ServerRequest &r) { return r.path.endsWith("/password"); }));
        QCOMPARE(ScreenTestEnvironment::stackNames(m_navigation),
                 (QStringList{"Essentials", "UpdatePassword"}));
    }

    // Each row pairs the stored account's email and the server status with the expected alert and
    // the token stored afterwards. A 200 answer naming the demo address replaces the token only
    // when the stored email matches exactly, so the row with a capital D keeps the old token. A
    // 500 shows the failure alert and keeps the old token as well.
    void setPassword_data()
    {
        QTest::addColumn<QString>("storedEmail");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("alertTitleKey");
        QTest::addColumn<QString>("storedToken"); // after the update
        const QString success = "password_reset.update_screen.success.alert.title";
        const QString failure = "password_reset.update_screen.unsuccessful.alert.title";
        QTest::newRow("answer names the stored member: new token")
            << "demo@pulsetide.test" << 200 << success << "token-after-reset";
        QTest::newRow("answer names another member: token kept")
            << "other@pulsetide.test" << 200 << success << "token-before-reset";
        QTest::newRow("letter case counts")
            << "Demo@pulsetide.test" << 200 << success << "token-before-reset";
        QTest::newRow("refused") << "demo@pulsetide.test" << 500 << failure << "token-before-reset";
    }
    void setPassword()
    {
        QFETCH(QString, storedEmail);
        QFETCH(int, status);
        QFETCH(QString, alertTitleKey);
        QFETCH(QString, storedToken);
        // Account 1001 starts with the old token, so any replacement shows up afterwards.
        QVERIFY(ApiTestEnvironment::storeAccount("1001", storedEmail,
                                                 QStringLiteral("token-before-reset")));
        // Every row gets the same body and only the status differs, so the 500 row shows that a
        // refused answer's body does not replace the token.
        m_server.script("POST", kUpdatePath,
                        {.status = status,
                         .body = "{\"result\":true,\"update\":{\"email\":\"demo@pulsetide.test\","
                                 "\"token\":\"token-after-reset\"}}"});
        UpdatePasswordController *screen = showUpdatePassword();
        // The padding spaces are sent exactly as typed, not trimmed, as the request check below
        // confirms.
        screen->password()->setText(QStringLiteral("  new secret  "));
        screen->setPasswordButton()->tap();

        QTRY_COMPARE_WITH_TIMEOUT(ScreenTestEnvironment::topAlertTitle(),
                                  localized(alertTitleKey.toLatin1().constData()), 5000);
        const QList<ServerRequest> sent = m_server.requests(kUpdatePath);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().jsonBody().value("password").toString(),
                 QStringLiteral("  new secret  "));
        // Busy until popped, whatever the answer.
        QVERIFY(screen->setPasswordButton()->isHidden());
        const AccountService accounts;
        // value_or(QString()) turns a missing token into an empty string, which matches neither
        // expected token.
        QCOMPARE(accounts.cleartextTokenForAccount(accounts.account()).value_or(QString()),
                 storedToken);

        // Closing the result alert pops the set-password screen, leaving only Essentials.
        QVERIFY(AlertRecorder::tapTopAlert(0));
        QCOMPARE(ScreenTestEnvironment::stackNames(m_navigation), QStringList{"Essentials"});
    }

private:
    BrandServer m_server;
    std::optional<ScreenTestEnvironment> m_env;
    NavigationController *m_navigation = nullptr;
};

QTEST_MAIN(TestPasswordResetScreens)
#include "tst_passwordresetscreens.moc"
