/*
 * Ties a screen to the account-invalid notice through an Observation object. The Observation
 * becomes the screen's child and holds the notification token. Finding that child by name tells
 * whether a screen is registered, and deleting it unregisters. A notice shows a translated alert
 * on the main thread; its button signs out through the replaceable handler and resets the
 * navigation stack to the Launch storyboard.
 */
#include "Utility/UI/AccountValidation.h"

#include "Platform/Core/Dispatch.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Storyboard.h"
#include "Platform/UI/ViewController.h"
#include "Services/Account/AccountService.h"
#include "Utility/PTTranslationService.h"

#include <QPointer>
#include <mutex>

namespace AccountValidation {

namespace {

const QString kObservationName = QStringLiteral("AccountValidationObservation");

std::mutex g_signOutMutex; // guards g_signOut: set at start-up or by tests, read on tap
// Empty by default, which selects the account service's own sign-out.
SignOutHandler g_signOut;

// Owned by the screen, so the observation dies with it.
class Observation : public QObject
{
public:
    Observation(pt::ViewController *screen, pt::NotificationObserver token)
        : QObject(screen), m_token(std::move(token))
    {
        // The fixed name lets observationOf find it among the screen's direct children.
        setObjectName(kObservationName);
    }

private:
    // Lives exactly as long as the Observation, which goes with its screen or with
    // unregisterForAccountValidationNotices.
    pt::NotificationObserver m_token;
};

Observation *observationOf(const pt::ViewController *screen)
{
    return screen ? screen->findChild<Observation *>(kObservationName, Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void signOut()
{
    SignOutHandler handler;
    {
        std::lock_guard lock(g_signOutMutex);
        // The handler is copied under the lock and called outside it, so a handler may itself call
        // setSignOutHandler without blocking on the non-recursive mutex.
        handler = g_signOut;
    }
    if (handler)
        handler();
    else
        AccountService().signout();
}

void returnToLaunch(const QPointer<pt::ViewController> &screen)
{
    // Sign-out happens even when the screen has gone since; only the navigation step needs the
    // screen.
    signOut();
    if (!screen)
        return;
    pt::NavigationController *navigation = screen->navigationController();
    if (!navigation)
        return;
    auto launch =
        pt::StoryboardRegistry::shared().instantiateInitialViewController(LaunchStoryboardName);
    if (launch)
        navigation->setRootViewController(std::move(launch), true);
}

void showAlert(const QPointer<pt::ViewController> &screen)
{
    // A screen destroyed between the notice and the queued call shows no alert.
    if (!screen)
        return;
    const auto tr = &PTTranslationService::translate;
    pt::AlertOverlay::showAlert(
        tr(QStringLiteral("login.login_screen.unsuccessful.alert.title")),
        tr(QStringLiteral("login.login_screen.unsuccessful.alert.message")),
        tr(QStringLiteral("login.login_screen.unsuccessful.alert.close_button")), {},
        [screen](int) { returnToLaunch(screen); });
}

} // namespace

void registerForAccountValidationNotices(pt::ViewController *screen)
{
    // A null screen, or one already holding an Observation, returns without adding a second
    // observer.
    if (!screen || observationOf(screen))
        return;
    // The closure keeps only a QPointer, so it owns nothing, and a destroyed screen reads as null.
    QPointer<pt::ViewController> weakScreen(screen);
    auto token = pt::NotificationCenter::defaultCenter().addObserver(
        AccountInvalidNotification, [weakScreen](const pt::Notification &) {
            // Alerts are widgets: a notice posted on a worker is answered on the main thread.
            if (pt::Dispatch::isMainThread())
                showAlert(weakScreen);
            else
                pt::Dispatch::main([weakScreen] { showAlert(weakScreen); });
        });
    new Observation(screen, std::move(token));
}

void unregisterForAccountValidationNotices(pt::ViewController *screen)
{
    // observationOf answers nullptr for a null or unregistered screen, and deleting nullptr does
    // nothing.
    delete observationOf(screen);
}

bool isRegisteredForAccountValidationNotices(const pt::ViewController *screen)
{
    return observationOf(screen) != nullptr;
}

void setSignOutHandler(SignOutHandler handler)
{
    std::lock_guard lock(g_signOutMutex);
    g_signOut = std::move(handler);
}

} // namespace AccountValidation
