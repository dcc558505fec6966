#pragma once

#include <QString>
#include <functional>

namespace pt {
class ViewController;
}

// A screen's answer to "accountinvalid" (the server no longer accepts the member's
// sign-in): an alert whose one button signs the member out and makes the initial screen of
// storyboard "Launch" the only screen of the screen's navigation controller.
//
// Each registered screen answers with its own alert. The observation belongs to the screen
// and holds it weakly: it ends when the screen unregisters or is destroyed.
namespace AccountValidation {

inline const QString AccountInvalidNotification = QStringLiteral("accountinvalid");
inline const QString LaunchStoryboardName = QStringLiteral("Launch");

// Observes the notice for the screen. Registering a screen that is registered already
// keeps its one observation, so a screen never answers with two alerts.
void registerForAccountValidationNotices(pt::ViewController *screen);
// Ends the screen's observation; nothing when it has none.
void unregisterForAccountValidationNotices(pt::ViewController *screen);
bool isRegisteredForAccountValidationNotices(const pt::ViewController *screen);

// How the alert's button signs the member out. Unset (the default), it is the account
// service's sign-out, which clears the stored account's token; tests may put a fake in.
using SignOutHandler = std::function<void()>;
void setSignOutHandler(SignOutHandler handler);

} // namespace AccountValidation
