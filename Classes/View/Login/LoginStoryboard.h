#pragma once

// Storyboard "Login": the sign-in screen as its initial scene and the password-reset scenes
// "RequestingPasswordReset", "RequestedPasswordReset" and "UpdatePassword".
namespace LoginStoryboard {

void registerLoginStoryboard();

} // namespace LoginStoryboard
