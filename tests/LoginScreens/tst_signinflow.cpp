/*
 * Runs the real main interface against the scripted server. After the root is set, it waits up to
 * 5 s for Welcome to be the only stack entry, then signs in with the demo credentials by pressing
 * return in the password field. It then waits up to 10 s for Essentials to replace the whole
 * stack.
 */
#include "App/MainInterface.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/TextField.h"
#include "View/Launch/WelcomeController.h"
#include "View/Login/LoginController.h"
#include "tests/LaunchScreens/ScreenTestEnvironment.h"

using namespace pt;
using namespace pt::brandserver;
using pt::test::ApiTestEnvironment;
using pt::test::ScreenTestEnvironment;

// The first end-to-end run as a member sees it: the main interface's root hands over to the
// welcome screen, the demo member signs in and lands on the template's first screen.
class TestSignInFlow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.start()); }

    void demoMemberSignsInFromTheMainInterface()
    {
        ScreenTestEnvironment env(m_server);
        // Launch images are added before the main interface is built; the welcome screen's
        // background portrait is later checked to be non-null.
        ScreenTestEnvironment::addLaunchImages();
        Application::shared().setRootViewController(MainInterface::instantiate());
        Application::shared().applyScreenSize();
        Application::shared().keyWindow()->show();
        auto *navigation = qobject_cast<NavigationController *>(
            Application::shared().rootViewController());
        QVERIFY(navigation);

        QTRY_COMPARE_WITH_TIMEOUT(ScreenTestEnvironment::stackNames(navigation),
                                  QStringList{"Welcome"}, 5000);
        auto *welcome = qobject_cast<WelcomeController *>(navigation->topViewController());
        // The sign-in button is polled for visibility rather than tapped at once.
        QTRY_VERIFY_WITH_TIMEOUT(!welcome->signIn()->isHidden(), 5000);
        QVERIFY(navigation->isNavigationBarHidden());
        QVERIFY(!welcome->backgroundPortrait()->image().isNull());
        welcome->signIn()->tap();
        navigation->finishTransition();

        auto *login = qobject_cast<LoginController *>(navigation->topViewController());
        QVERIFY(login);
        login->emailField()->setText(ApiTestEnvironment::DemoEmail);
        login->passwordField()->setText(ApiTestEnvironment::DemoPassword);
        // Pressing return in the password field submits the form, so no sign-in button is tapped.
        login->passwordField()->pressReturn();

        // Essentials as the sole entry shows that the signed-in screen replaced the stack rather
        // than being pushed on top of it.
        QTRY_COMPARE_WITH_TIMEOUT(ScreenTestEnvironment::stackNames(navigation),
                                  QStringList{"Essentials"}, 10000);
        navigation->finishTransition();
        QVERIFY(!navigation->isNavigationBarHidden());
        // An empty alert history means no step of the sign-in raised any alert.
        QVERIFY(AlertRecorder::history().isEmpty());
    }

private:
    BrandServer m_server;
};

QTEST_MAIN(TestSignInFlow)
#include "tst_signinflow.moc"
