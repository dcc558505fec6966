/*
 * Exercises the sign-in screen against the scripted BrandServer fake: the form at load, alerts for
 * missing fields, the sign-in request and its outcomes, the Return key, refusal of new attempts
 * while busy, the help mail link and the skip item. showLogin() places a freshly instantiated
 * Login storyboard screen in the environment, keeps its navigation in m_navigation for stack
 * checks, and fills the fields before any action. isIdle() and isBusy() sum up the two states the
 * screen switches between, and most tests check one of them after each step. init() clears the
 * server's scripts and requests and rebuilds the environment; cleanup() drops it.
 */
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Indicators.h"
#include "Platform/UI/TextField.h"
#include "Services/Account/AccountService.h"
#include "Utility/PTTranslationService.h"
#include "View/Login/LoginController.h"
#include "tests/LaunchScreens/ScreenTestEnvironment.h"

#include <QApplication>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QUrlQuery>

using namespace pt;
using namespace pt::brandserver;
using pt::test::ApiTestEnvironment;
using pt::test::ScreenTestEnvironment;

namespace {

// Paths whose recorded requests the tests count or script.
const QString kAuthPath = QStringLiteral("/auth");
const QString kProgramsPath = QStringLiteral("/customers/programs");

QString localized(const QString &key)
{
    return PTTranslationService::translate(key);
}

bool isShown(const QWidget *widget)
{
    return widget && !widget->isHidden();
}

// Collects every message while signIn() has captureMessage installed, so the test can search them
// for the password afterwards.
QStringList g_logLines;

// Ignores the message type and context and keeps only the text.
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_logLines << message;
}

} // namespace

// The sign-in screen against the fake server.
class TestLoginScreen : public QObject
{
    Q_OBJECT

    LoginController *showLogin(const QString &email = {}, const QString &password = {})
    {
        // Loads the Login storyboard's initial screen and returns it as the top controller. view()
        // forces the view to load, so the fields exist before text is set. A null argument leaves
        // a field as loaded, while an empty but non-null string such as "" still sets it, which is
        // why the defaults are {} and isNull() is tested.
        m_navigation = m_env->show(
            StoryboardRegistry::shared().instantiateInitialViewController(QStringLiteral("Login")));
        auto *login = qobject_cast<LoginController *>(m_navigation->topViewController());
        login->view();
        if (!email.isNull())
            login->emailField()->setText(email);
        if (!password.isNull())
            login->passwordField()->setText(password);
        return login;
    }

    // Idle means no spinner, sign-in and forgot-password shown, both fields editable and skip
    // enabled. need-help is left out because helpMail shows it depends on whether mail can be
    // sent.
    static bool isIdle(const LoginController *login)
    {
        return !login->progress()->isAnimating() && isShown(login->signIn()) &&
               isShown(login->forgotPassword()) &&
               login->emailField()->isUserInteractionEnabled() &&
               login->passwordField()->isUserInteractionEnabled() &&
               login->skipButton()->isEnabled();
    }

    // Busy is the exact opposite, and it also requires need-help to be hidden.
    static bool isBusy(const LoginController *login)
    {
        return login->progress()->isAnimating() && !isShown(login->signIn()) &&
               !isShown(login->forgotPassword()) && !isShown(login->needHelp()) &&
               !login->emailField()->isUserInteractionEnabled() &&
               !login->passwordField()->isUserInteractionEnabled() &&
               !login->skipButton()->isEnabled();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.start()); }
    void init()
    {
        m_server.clearScripts();
        m_server.clearRequests();
        m_env.emplace(m_server);
    }
    void cleanup() { m_env.reset(); }

    void formAtLoad_data()
    {
        QTest::addColumn<QString>("storedEmail"); // empty: no account stored
        QTest::newRow("no account") << QString();
        QTest::newRow("signed out member keeps the e-mail") << QStringLiteral("a@pulsetide.test");
    }
    // An account stored with no token must still prefill the e-mail field with its address.
    void formAtLoad()
    {
        QFETCH(QString, storedEmail);
        if (!storedEmail.isEmpty())
            QVERIFY(ApiTestEnvironment::storeAccount("7", storedEmail, std::nullopt));
        LoginController *login = showLogin();
        QCOMPARE(login->emailField()->text(), storedEmail);
        QVERIFY(login->passwordField()->text().isEmpty());
        QVERIFY(isIdle(login));
        // The password is never shown.
        QVERIFY(login->passwordField()->isSecureTextEntry());
        // Both the wrapper's secure flag and the underlying QLineEdit echo mode are checked.
        QCOMPARE(login->passwordField()->editor()->echoMode(), QLineEdit::Password);
    }

    // missing selects the alert key prefix. For example, the password-empty row expects
    // login.login_screen.missing_password.alert. followed by title, message and close_button.
    void missingFields_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("missing");
        QTest::newRow("both empty") << "" << "" << "missing_all";
        QTest::newRow("e-mail empty") << "" << "secret" << "missing_email";
        QTest::newRow("password empty") << "a@pulsetide.test" << "" << "missing_password";
    }
    void missingFields()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, missing);
        LoginController *login = showLogin(email, password);

        // The alert must be up synchronously on the tap.
        login->signIn()->tap();
        QCOMPARE(AlertRecorder::visibleAlerts().size(), 1);
        const QString prefix = QStringLiteral("login.login_screen.%1.alert.").arg(missing);
        const AlertContent alert = AlertRecorder::topAlert()->content();
        QCOMPARE(alert.title, localized(prefix + "title"));
        QCOMPARE(alert.message, localized(prefix + "message"));
        QCOMPARE(alert.cancelButton, localized(prefix + "close_button"));
        QVERIFY(AlertRecorder::tapTopAlert(0));
        QVERIFY(isIdle(login));
        // After a spin, neither auth nor programs has been requested, so the empty fields are
        // caught before any network call.
        test::spin(100);
        QCOMPARE(m_server.requests(kAuthPath).size(), 0);
        QCOMPARE(m_server.requests(kProgramsPath).size(), 0);
    }

    // Rows combine credentials, a stored program and a scripted programs status. signsIn says
    // whether an active account results, and navigates says whether Essentials replaces Login.
    void signIn_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("programStored");
        QTest::addColumn<int>("programsStatus"); // 0: the fixture's programs
        QTest::addColumn<bool>("signsIn");
        QTest::addColumn<bool>("navigates");

        const QString demo = ApiTestEnvironment::DemoEmail;
        const QString secret = ApiTestEnvironment::DemoPassword;
        QTest::newRow("demo member") << demo << secret << false << 0 << true << true;
        // With a stored program, navigation does not wait for the failing sync.
        QTest::newRow("demo member, program stored: no wait for the sync")
            << demo << secret << true << 500 << true << true;
        QTest::newRow("wrong password") << demo << "wrong-password" << false << 0 << false << false;
        // The credentials are accepted, but the failed sync leaves the member on Login with the
        // unsuccessful alert while the account stays active.
        QTest::newRow("signed in but no programs")
            << demo << secret << false << 500 << true << false;
        // The e-mail is sent untrimmed, and the server refuses it.
        QTest::newRow("e-mail of spaces is sent as typed")
            << "   " << secret << false << 0 << false << false;
    }
    void signIn()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, programStored);
        QFETCH(int, programsStatus);
        QFETCH(bool, signsIn);
        QFETCH(bool, navigates);
        if (programStored)
            ScreenTestEnvironment::storeProgram(QStringLiteral("11"), QStringLiteral("ESSENTIALS"));
        if (programsStatus)
            m_server.script("GET", kProgramsPath, {.status = programsStatus});
        // Debug logging is switched on and every message captured, so the password check at the
        // end covers debug output too.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        g_logLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureMessage);

        LoginController *login = showLogin(email, password);
        login->signIn()->tap();
        // The tap must make the screen busy synchronously.
        QVERIFY(isBusy(login));

        if (navigates) {
            QTRY_COMPARE_WITH_TIMEOUT(ScreenTestEnvironment::stackNames(m_navigation),
                                      QStringList{"Essentials"}, 5000);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(ScreenTestEnvironment::topAlertTitle(),
                                      localized("login.login_screen.unsuccessful.alert.title"), 5000);
            QCOMPARE(AlertRecorder::topAlert()->content().cancelButton,
                     localized("login.login_screen.unsuccessful.alert.close_button"));
            // The screen stays busy while the alert is up and only goes idle once it is closed,
            // with both fields still as typed.
            QVERIFY(isBusy(login));
            QVERIFY(AlertRecorder::tapTopAlert(0));
            QVERIFY(isIdle(login));
            QCOMPARE(login->emailField()->text(), email);
            QCOMPARE(login->passwordField()->text(), password);
        }
        QCOMPARE(AccountService().hasActiveAccount(), signsIn);
        const QList<ServerRequest> auth = m_server.requests(kAuthPath);
        // Exactly one auth request per tap, and its JSON email equals the field text unchanged.
        QCOMPARE(auth.size(), 1);
        QCOMPARE(auth.first().jsonBody().value("email").toString(), email);
        // Every row, refused sign-ins included, must show one programs request.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requests(kProgramsPath).size(), 1, 5000);

        // The spin lets late log messages land before the handler and filter rules are put back
        // and the lines are searched.
        test::spin(100);
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
        for (const QString &line : std::as_const(g_logLines))
            QVERIFY2(!line.contains(password), qPrintable(line));
    }

    // The server takes the e-mail and password, but the device cannot keep the sign-in: the
    // member hears that, not that the password was wrong, and the same form signs in once
    // there is room again.
    void signInTheDeviceCannotSave_data()
    {
        QTest::addColumn<QString>("stored"); // who signed out on this device before; empty: nobody
        QTest::newRow("the same member") << ApiTestEnvironment::DemoEmail;
        QTest::newRow("another member") << QStringLiteral("other@pulsetide.test");
        QTest::newRow("a first sign-in: the token cannot be sealed") << QString();
    }
    // The environment is rebuilt with a second argument so that disk() offers a volume to fill;
    // without a mount, the row is skipped with the reason given.
    void signInTheDeviceCannotSave()
    {
        QFETCH(QString, stored);
        m_env.reset();
        m_env.emplace(m_server, 4 * 1024 * 1024);
        if (!m_env->disk()->isMounted())
            QSKIP(qPrintable(m_env->disk()->whyNot()));
        ScreenTestEnvironment::storeProgram(QStringLiteral("11"), QStringLiteral("ESSENTIALS"));
        // Member ids per row: 1001 for the demo address, 77 for the other one, and empty when
        // nobody was stored.
        const QString identifier = stored.isEmpty()
                                       ? QString()
                                       : (stored == ApiTestEnvironment::DemoEmail ? "1001" : "77");
        if (!stored.isEmpty()) {
            // Stored with a token and then signed out, which must report Stored, leaving the
            // account on the device.
            QVERIFY(ApiTestEnvironment::storeAccount(identifier, stored, QStringLiteral("old")));
            QCOMPARE(AccountService().signout(), AccountService::SignOut::Stored);
        }
        // The disk is filled only after the earlier account is saved, so only the new sign-in
        // fails to persist.
        QVERIFY(m_env->disk()->fill());

        LoginController *login =
            showLogin(ApiTestEnvironment::DemoEmail, ApiTestEnvironment::DemoPassword);
        login->signIn()->tap();
        QTRY_COMPARE_WITH_TIMEOUT(ScreenTestEnvironment::topAlertTitle(),
                                  localized("login.login_screen.not_saved.alert.title"), 5000);
        const AlertContent alert = AlertRecorder::topAlert()->content();
        QCOMPARE(alert.message, localized("login.login_screen.not_saved.alert.message"));
        QCOMPARE(alert.cancelButton, localized("login.login_screen.not_saved.alert.close_button"));
        QVERIFY(AlertRecorder::tapTopAlert(0));
        // After the alert closes, the form is idle with the password kept. No account is active,
        // and the stored account is still the earlier one, or none.
        QVERIFY(isIdle(login));
        QCOMPARE(login->passwordField()->text(), ApiTestEnvironment::DemoPassword);
        QVERIFY(!AccountService().hasActiveAccount());
        const AccountPtr kept = AccountService().account();
        QCOMPARE(kept ? kept->identifier() : QString(), identifier);

        // Once room is made, the same tap on the same form signs in as 1001.
        m_env->disk()->makeRoom();
        login->signIn()->tap();
        QTRY_COMPARE_WITH_TIMEOUT(ScreenTestEnvironment::stackNames(m_navigation),
                                  QStringList{"Essentials"}, 5000);
        QVERIFY(AccountService().hasActiveAccount());
        QCOMPARE(AccountService().account()->identifier(), QStringLiteral("1001"));
    }

    // focused names the field that should take the keyboard when Return does not sign in, which is
    // always the other field: from e-mail to password, from password to e-mail. Return signs in
    // only when both fields are filled.
    void returnKey_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("fromEmail");
        QTest::addColumn<QString>("focused"); // the field that takes the keyboard; empty: none
        QTest::addColumn<bool>("signsIn");
        QTest::newRow("e-mail only, Return in e-mail") << "a@b.test" << "" << true
                                                       << "passwordField" << false;
        QTest::newRow("password only, Return in password")
            << "" << "secret" << false << "emailField" << false;
        QTest::newRow("both empty, Return in e-mail") << "" << "" << true << "passwordField" << false;
        QTest::newRow("both empty, Return in password") << "" << "" << false << "emailField" << false;
        QTest::newRow("e-mail only, Return in password")
            << "a@b.test" << "" << false << "emailField" << false;
        QTest::newRow("both filled, Return in e-mail") << "a@b.test" << "secret" << true << ""
                                                       << true;
        QTest::newRow("both filled, Return in password") << "a@b.test" << "secret" << false << ""
                                                         << true;
    }
    void returnKey()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, fromEmail);
        QFETCH(QString, focused);
        QFETCH(bool, signsIn);
        LoginController *login = showLogin(email, password);
        // The key window is activated and awaited so first-responder changes take effect.
        QWidget *window = Application::shared().keyWindow();
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        TextField *from = fromEmail ? login->emailField() : login->passwordField();
        from->becomeFirstResponder();

        // textFieldShouldReturn is called directly, and its return value must equal signsIn.
        QCOMPARE(login->textFieldShouldReturn(from), signsIn);
        if (signsIn) {
            QVERIFY(isBusy(login));
            QVERIFY(!from->isFirstResponder());
            QTRY_COMPARE_WITH_TIMEOUT(m_server.requests(kAuthPath).size(), 1, 5000);
            // Waits for the alert that ends the attempt.
            QTRY_VERIFY_WITH_TIMEOUT(AlertRecorder::topAlert(), 5000);
        } else {
            QVERIFY(isIdle(login));
            auto *target = focused == QLatin1String("emailField") ? login->emailField()
                                                                   : login->passwordField();
            QVERIFY(target->isFirstResponder());
            // The missing-field alerts are the sign-in button's business, not Return's.
            QVERIFY(AlertRecorder::history().isEmpty());
        }
    }

    void nothingStartsWhileBusy_data()
    {
        QTest::addColumn<QString>("second"); // what the member does while the sign-in runs
        QTest::newRow("Return in the password field") << "return password";
        QTest::newRow("Return in the e-mail field") << "return email";
        QTest::newRow("sign-in action again") << "login";
        QTest::newRow("typing, then Return") << "type";
    }
    void nothingStartsWhileBusy()
    {
        QFETCH(QString, second);
        // A slow refusal keeps the screen busy long enough to try everything.
        m_server.script("POST", kAuthPath,
                        {.status = 401, .delay = std::chrono::milliseconds(300)});
        LoginController *login = showLogin(QStringLiteral("a@b.test"), QStringLiteral("secret"));
        QWidget *window = Application::shared().keyWindow();
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        login->passwordField()->becomeFirstResponder();
        // The first attempt is started by Return in the password field.
        QTest::keyClick(login->passwordField()->editor(), Qt::Key_Return);
        QVERIFY(isBusy(login));

        if (second == QLatin1String("return password")) {
            login->passwordField()->becomeFirstResponder();
            QTest::keyClick(login->passwordField()->editor(), Qt::Key_Return);
        } else if (second == QLatin1String("return email")) {
            login->emailField()->becomeFirstResponder();
            // Key_Enter is sent here rather than Key_Return, so both keys are covered.
            QTest::keyClick(login->emailField()->editor(), Qt::Key_Enter);
        } else if (second == QLatin1String("login")) {
            // login() is called directly, bypassing the button.
            login->login();
        } else {
            login->passwordField()->becomeFirstResponder();
            QTest::keyClicks(login->passwordField()->editor(), QStringLiteral("xyz"));
            QTest::keyClick(login->passwordField()->editor(), Qt::Key_Return);
            // The field takes no input while busy, so the typed characters must not reach it.
            QCOMPARE(login->passwordField()->text(), QStringLiteral("secret"));
        }
        QVERIFY(isBusy(login));

        QTRY_COMPARE_WITH_TIMEOUT(ScreenTestEnvironment::topAlertTitle(),
                                  localized("login.login_screen.unsuccessful.alert.title"), 5000);
        test::spin(400); // a second sign-in would have answered by now
        // One auth request and one alert in the history prove the second action started nothing.
        QCOMPARE(m_server.requests(kAuthPath).size(), 1);
        QCOMPARE(AlertRecorder::history().size(), 1);
        // Idle again, Return signs in once more.
        QVERIFY(AlertRecorder::tapTopAlert(0));
        QVERIFY(isIdle(login));
        login->passwordField()->becomeFirstResponder();
        QTest::keyClick(login->passwordField()->editor(), Qt::Key_Return);
        // A second request once idle again shows the busy guard was lifted.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requests(kAuthPath).size(), 2, 5000);
    }

    // mailLink is the exact encoded URL expected. In the second row, the question mark, equals
    // signs and ampersand are percent-encoded inside the address path, so they cannot add query
    // items.
    void helpMail_data()
    {
        QTest::addColumn<bool>("canSend");
        QTest::addColumn<QString>("supportEmail");
        QTest::addColumn<QString>("mailLink"); // empty: none opened
        QTest::addColumn<bool>("sorryAlert");
        QTest::newRow("plain address")
            << true << "help@pulsetide.test"
            << "mailto:help@pulsetide.test?subject=Need%20Help%20Signing%20In"
               "&body=I%20need%20help%20signing%20in."
            << false;
        // Characters that would add header fields or recipients stay inside the address.
        QTest::newRow("address with link syntax")
            << true << "help@pulsetide.test?cc=x@evil.test&bcc=y"
            << "mailto:help@pulsetide.test%3Fcc%3Dx@evil.test%26bcc%3Dy"
               "?subject=Need%20Help%20Signing%20In&body=I%20need%20help%20signing%20in."
            << false;
        QTest::newRow("no support address") << true << "" << "" << false;
        QTest::newRow("no mail program") << false << "help@pulsetide.test" << "" << true;
    }
    void helpMail()
    {
        QFETCH(bool, canSend);
        QFETCH(QString, supportEmail);
        QFETCH(QString, mailLink);
        QFETCH(bool, sorryAlert);
        // The support address and the mail capability are set before the screen loads, since the
        // need-help button is checked right after loading.
        m_env->setSupportEmail(supportEmail);
        MailComposer::setCanSendMailOverride(canSend);
        LoginController *login = showLogin();
        // Without a mail program the button is gone from the start.
        QCOMPARE(isShown(login->needHelp()), canSend);
        QCOMPARE(login->needHelp()->isUserInteractionEnabled(), canSend);

        login->needHelpAction();
        // At most one URL is opened, and none when the address is empty or mail cannot be sent.
        QCOMPARE(m_env->openedUrls.size(), mailLink.isEmpty() ? 0 : 1);
        if (!mailLink.isEmpty()) {
            const QUrl url = m_env->openedUrls.first();
            QCOMPARE(QString::fromLatin1(url.toEncoded()), mailLink);
            // The decoded path must be the address exactly as configured, and the query must hold
            // only subject and body.
            QCOMPARE(url.path(), supportEmail);
            const QUrlQuery query(url);
            QCOMPARE(query.queryItems().size(), 2);
            QCOMPARE(query.queryItemValue("subject", QUrl::FullyDecoded),
                     QStringLiteral("Need Help Signing In"));
            QCOMPARE(query.queryItemValue("body", QUrl::FullyDecoded),
                     QStringLiteral("I need help signing in."));
        }
        // Without a mail program, only the Sorry alert shows. Every other row, including the
        // empty-address row that opens nothing, must raise no alert at all.
        if (sorryAlert) {
            const AlertContent alert = AlertRecorder::topAlert()->content();
            QCOMPARE(alert.title, QStringLiteral("Sorry"));
            QCOMPARE(alert.message, QStringLiteral("Your device is not configured to send email"));
            QCOMPARE(alert.cancelButton, QStringLiteral("OK"));
        } else {
            QVERIFY(AlertRecorder::history().isEmpty());
        }
    }

    // result is "Essentials" when the stack ends with only Essentials, "alert" for the programs
    // failure alert, and "no item" when there is no skip button. The stored-program row scripts a
    // failing sync to show that skipping does not wait for it, while the sync is still made.
    void skip_data()
    {
        QTest::addColumn<bool>("skipLogin");
        QTest::addColumn<bool>("programStored");
        QTest::addColumn<int>("programsStatus"); // 0: the fixture's programs
        QTest::addColumn<QString>("result");     // "Essentials", "alert" or "no item"
        QTest::newRow("feature off: no skip item") << false << false << 0 << "no item";
        QTest::newRow("stored program: at once, sync still started")
            << true << true << 500 << "Essentials";
        QTest::newRow("no program: wait for the sync") << true << false << 0 << "Essentials";
        QTest::newRow("no program, sync fails") << true << false << 500 << "alert";
    }
    void skip()
    {
        QFETCH(bool, skipLogin);
        QFETCH(bool, programStored);
        QFETCH(int, programsStatus);
        QFETCH(QString, result);
        m_env->setFeatures(skipLogin ? QJsonObject{{"skip_login", true}} : QJsonObject{});
        if (programStored)
            ScreenTestEnvironment::storeProgram(QStringLiteral("11"), QStringLiteral("ESSENTIALS"));
        if (programsStatus)
            m_server.script("GET", kProgramsPath,
                            {.status = programsStatus, .delay = std::chrono::milliseconds(200)});
        LoginController *login = showLogin();

        if (result == QLatin1String("no item")) {
            // With the feature off, the navigation item has no right button, and the test ends
            // here.
            QVERIFY(!login->navigationItem()->rightBarButtonItem());
            return;
        }
        QCOMPARE(login->navigationItem()->rightBarButtonItem(), login->skipButton());
        login->skipButton()->trigger();
        // Without a stored program, the trigger shows one Please wait overlay at once.
        if (!programStored) {
            QCOMPARE(ProgressHud::visibleHuds().size(), 1);
            QCOMPARE(ProgressHud::visibleHuds().first()->text(), QStringLiteral("Please wait"));
        }
        if (result == QLatin1String("alert")) {
            QTRY_COMPARE_WITH_TIMEOUT(ScreenTestEnvironment::topAlertTitle(),
                                      localized("login.program_retrieve.unsuccessful.alert.title"), 5000);
            QVERIFY(ProgressHud::visibleHuds().isEmpty());
            QVERIFY(AlertRecorder::tapTopAlert(0));
            // After the failure alert closes, the member stays on Login and the form is idle.
            QCOMPARE(ScreenTestEnvironment::stackNames(m_navigation), QStringList{"Login"});
            QVERIFY(isIdle(login));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(ScreenTestEnvironment::stackNames(m_navigation),
                                      QStringList{result}, 5000);
        }
        // Every row that reaches this point makes exactly one programs request.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requests(kProgramsPath).size(), 1, 5000);
    }

private:
    BrandServer m_server;
    std::optional<ScreenTestEnvironment> m_env;
    NavigationController *m_navigation = nullptr;
};

QTEST_MAIN(TestLoginScreen)
#include "tst_loginscreen.moc"
