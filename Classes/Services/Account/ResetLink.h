#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

// The password-reset link the server's mail carries: "<scheme>://reset/<token>". Opening it
// keeps the token for the password update and, in a running application, shows the
// set-password screen.
namespace ResetLink {

// Longer tokens are not ours: the server's are far shorter.
inline constexpr int MaximumTokenLength = 512;

// The token of a reset link: exactly one path segment of [A-Za-z0-9._~-] (not "." or ".."),
// nothing before or after it. Any other link gives nothing.
std::optional<QString> tokenFromURL(const QUrl &url);

// Stores the link's token in SharedData, replacing an earlier one; when the application has
// been in the foreground again since it started, consumes that mark and shows the screen.
// A link that is not a reset link changes nothing.
void handle(const QUrl &url);

// Shows the "UpdatePassword" screen of storyboard "Login" on the navigation stack of the key
// window, without animation. Set by the screens' layer; until then nothing is shown (the
// launch decision still finds the token).
using UpdatePasswordPresenter = std::function<void()>;
void setUpdatePasswordPresenter(UpdatePasswordPresenter presenter);

// Makes handle() the application's handler of "reset" links.
void install();

} // namespace ResetLink
