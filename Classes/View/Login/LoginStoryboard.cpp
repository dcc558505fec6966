/*
 * Registers storyboard "Login" with the shared registry, with the sign-in controller as its
 * initial scene and three password-reset scenes by name. Each scene is a factory that makes a new
 * controller on every instantiation. The name "RequestingPasswordReset" must match the one
 * LoginController asks its storyboard for.
 */
#include "View/Login/LoginStoryboard.h"

#include "Platform/UI/Storyboard.h"
#include "View/Login/LoginController.h"
#include "View/Login/RequestedPasswordResetController.h"
#include "View/Login/RequestingPasswordResetController.h"
#include "View/Login/UpdatePasswordController.h"

namespace LoginStoryboard {

void registerLoginStoryboard()
{
    pt::Storyboard &login =
        pt::StoryboardRegistry::shared().registerStoryboard(QStringLiteral("Login"));
    login.setInitialScene(QStringLiteral("Login"),
                          [] { return std::make_unique<LoginController>(); });
    login.registerScene(QStringLiteral("RequestingPasswordReset"),
                        [] { return std::make_unique<RequestingPasswordResetController>(); });
    login.registerScene(QStringLiteral("RequestedPasswordReset"),
                        [] { return std::make_unique<RequestedPasswordResetController>(); });
    login.registerScene(QStringLiteral("UpdatePassword"),
                        [] { return std::make_unique<UpdatePasswordController>(); });
}

} // namespace LoginStoryboard
