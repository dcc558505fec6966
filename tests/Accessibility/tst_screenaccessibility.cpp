/*
 * Checks that the launch, sign-in, password-reset, settings and content screens pass the
 * accessibility audit, and that their main controls carry the names a screen reader announces.
 * Most tests use a ScreenTestEnvironment that init rebuilds on a brand server started once. The
 * settings and content tests drop it and build a SettingsTestEnvironment on the same server. Each
 * test sets m_navigation from the environment's show call and pushes further screens on it,
 * calling finishTransition after an animated push so the audit sees the finished screen. Names are
 * read through the accessible interface, not from the widget's text.
 */
#include "Platform/UI/Button.h"
#include "Platform/UI/TextField.h"
#include "Support/AccessibilityAudit.h"
#include "View/Launch/WelcomeController.h"
#include "View/Login/LoginController.h"
#include "View/Login/RequestedPasswordResetController.h"
#include "View/Login/UpdatePasswordController.h"
#include "View/Settings/SettingsContentController.h"
#include "View/Settings/SettingsViewController.h"
#include "tests/SettingsScreens/SettingsTestEnvironment.h"

#include <QAccessible>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTextBrowser>

using namespace pt;
using namespace pt::brandserver;
using pt::test::ScreenTestEnvironment;

namespace {

QString nameOf(QObject *object)
{
    // Returns the Name text of the object's accessible interface, which is what a screen reader
    // speaks for it.
    return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name);
}

} // namespace

// The screens that exist, as a screen reader meets them: every control on each has its role,
// a name a person reads and an action (the end-to-end tour checks the same over AT-SPI).
class TestScreenAccessibility : public QObject
{
    Q_OBJECT

    static QStringList problems()
    {
        return pt::test::accessibilityProblems(Application::shared().keyWindow());
    }

    WelcomeController *showWelcome()
    {
        // Keeps the navigation controller so the test can push on it and read its top screen.
        m_navigation = m_env->showWelcome();
        auto *welcome = qobject_cast<WelcomeController *>(m_navigation->topViewController());
        // Waits up to 5000 ms for the sign-in button to show; on timeout it returns nullptr, which
        // the caller's QVERIFY turns into a failure.
        if (!QTest::qWaitFor([welcome] { return !welcome->signIn()->isHidden(); }, 5000))
            return nullptr;
        return welcome;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.start()); }
    void init() { m_env.emplace(m_server); }
    void cleanup() { m_env.reset(); }

    void welcomeAndSignIn_data()
    {
        QTest::addColumn<bool>("skipAllowed");
        QTest::newRow("without skip") << false;
        QTest::newRow("with skip") << true;
    }

    void welcomeAndSignIn()
    {
        QFETCH(bool, skipAllowed);
        // The skip_login feature changes the welcome layout, so both layouts are audited.
        m_env->setFeatures({{"skip_login", skipAllowed}});
        WelcomeController *welcome = showWelcome();
        QVERIFY(welcome);
        QVERIFY2(problems().isEmpty(), qPrintable(problems().join('\n')));
        QCOMPARE(nameOf(welcome->signIn()), QStringLiteral("Sign in"));

        // Tapping pushes the login screen with an animation; finishTransition settles it before
        // the audit.
        welcome->signIn()->tap();
        auto *login = qobject_cast<LoginController *>(m_navigation->topViewController());
        QVERIFY(login);
        m_navigation->finishTransition();
        QVERIFY2(problems().isEmpty(), qPrintable(problems().join('\n')));
        // The fields are named by their captions, not by their outlets.
        QCOMPARE(nameOf(login->emailField()->editor()), QStringLiteral("E-mail"));
        QCOMPARE(nameOf(login->passwordField()->editor()), QStringLiteral("Password"));
        // The password editor must report the passwordEdit state so its characters are not read
        // aloud.
        QVERIFY(QAccessible::queryAccessibleInterface(login->passwordField()->editor())
                    ->state()
                    .passwordEdit);
    }

    void passwordResetScreens()
    {
        // The Essentials storyboard's initial controller becomes the root that the reset screens
        // are pushed onto.
        m_navigation = m_env->show(
            StoryboardRegistry::shared().instantiateInitialViewController("Essentials"));
        QVERIFY2(problems().isEmpty(), qPrintable(problems().join('\n')));

        // The reset token is in place before the update-password screen is pushed.
        SharedData::shared().setValue(SharedData::ResetPasswordTokenKey, QStringLiteral("T-1"));
        auto *update = qobject_cast<UpdatePasswordController *>(
            UpdatePasswordPresentation::pushUpdatePasswordScreen());
        QVERIFY(update);
        m_navigation->finishTransition();
        QVERIFY2(problems().isEmpty(), qPrintable(problems().join('\n')));
        QCOMPARE(nameOf(update->password()->editor()), QStringLiteral("Choose a new password"));
        QCOMPARE(nameOf(update->setPasswordButton()), QStringLiteral("Set password"));

        // Popped without animation, so the confirmation is pushed at once onto the root and
        // audited without finishTransition.
        m_navigation->popViewController(false);
        auto confirmation =
            StoryboardRegistry::shared()
                .storyboard(QStringLiteral("Login"))
                ->instantiateViewController(QStringLiteral("RequestedPasswordReset"));
        auto *requested = qobject_cast<RequestedPasswordResetController *>(
            m_navigation->pushViewController(std::move(confirmation), false));
        QVERIFY(requested);
        QVERIFY2(problems().isEmpty(), qPrintable(problems().join('\n')));
        QCOMPARE(nameOf(requested->dismissButton()), QStringLiteral("Close"));
    }

    // The settings, about and version-history lists on the node table.
    void settingsScreens_data()
    {
        // Each value is passed as is to the SettingsViewController constructor.
        QTest::addColumn<uint>("type");
        QTest::newRow("settings") << 0u;
        QTest::newRow("about") << 1u;
        QTest::newRow("version history") << 2u;
    }

    void settingsScreens()
    {
        QFETCH(uint, type);
        // Only the settings environment is live for this test; cleanup's reset then has nothing
        // left to drop.
        m_env.reset();
        pt::test::SettingsTestEnvironment settings(m_server);
        m_navigation = settings.screens().show(std::make_unique<SettingsViewController>(type));
        auto *screen = qobject_cast<SettingsViewController *>(m_navigation->topViewController());
        QVERIFY(screen);
        QSignalSpy shown(screen, &SettingsViewController::rowsShown);
        // The spy exists before the check, so it catches a rowsShown sent after the first look.
        // The test passes at once when the model already has rows, and otherwise waits up to 5 s.
        QVERIFY(screen->model().totalRowCount() > 0 || shown.wait(5000));
        QVERIFY2(problems().isEmpty(), qPrintable(problems().join('\n')));
    }

    // A content page (privacy, terms) is read as its text, named by its title.
    void contentPage()
    {
        m_env.reset();
        pt::test::SettingsTestEnvironment settings(m_server);
        m_navigation = settings.screens().show(std::make_unique<SettingsContentController>(
            QStringLiteral("Privacy"), QStringLiteral("<h1>Privacy</h1><p>We keep little.</p>")));
        QVERIFY2(problems().isEmpty(), qPrintable(problems().join('\n')));
        // The page text lives in a QTextBrowser under the screen's view; its accessible name must
        // be the title given first to the constructor.
        auto *page = m_navigation->topViewController()->view()->findChild<QTextBrowser *>();
        QVERIFY(page);
        QCOMPARE(nameOf(page), QStringLiteral("Privacy"));
    }

private:
    BrandServer m_server;
    std::optional<ScreenTestEnvironment> m_env;
    // Set by each test, and valid while the environment that showed the screen exists.
    NavigationController *m_navigation = nullptr;
};

QTEST_MAIN(TestScreenAccessibility)
#include "tst_screenaccessibility.moc"
