#include "View/Launch/UpdatePasswordPresentation.h"

#include "App/AppServices.h"
#include "App/SharedData.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Storyboard.h"
#include "Services/Account/ResetLink.h"

namespace UpdatePasswordPresentation {

namespace {

struct State
{
    QString handedOverToken;
    bool launchRouted = false;
};

State &state()
{
    static State instance;
    return instance;
}

QString pendingToken()
{
    return SharedData::shared().value(SharedData::ResetPasswordTokenKey).toString();
}

pt::NavigationController *rootNavigation()
{
    pt::ViewController *root = pt::Application::shared().rootViewController();
    if (!root)
        return nullptr;
    if (auto *navigation = qobject_cast<pt::NavigationController *>(root))
        return navigation;
    return root->navigationController();
}

} // namespace

pt::ViewController *pushUpdatePasswordScreen()
{
    pt::NavigationController *navigation = rootNavigation();
    pt::Storyboard *login = pt::StoryboardRegistry::shared().storyboard(QStringLiteral("Login"));
    const QString scene = QStringLiteral("UpdatePassword");
    if (!navigation || !login || !login->hasScene(scene))
        return nullptr;
    return navigation->pushViewController(login->instantiateViewController(scene), false);
}

bool hasPendingResetToken()
{
    const QString token = pendingToken();
    return !token.isEmpty() && token != state().handedOverToken;
}

bool pushForPendingResetToken()
{
    if (!hasPendingResetToken())
        return false;
    const QString token = pendingToken();
    if (!pushUpdatePasswordScreen())
        return false;
    state().handedOverToken = token;
    return true;
}

void pushForOpenedLink()
{
    if (pushUpdatePasswordScreen())
        state().handedOverToken = pendingToken();
}

void noteLaunchRouted()
{
    state().launchRouted = true;
}

bool hasLaunchRouted()
{
    return state().launchRouted;
}

void installResetLinkHandling()
{
    ResetLink::install();
    ResetLink::setUpdatePasswordPresenter(&pushForOpenedLink);
    // A desktop application receives links while it is in the foreground (through the
    // single-instance socket). Once a welcome screen has routed, no start-up decision will
    // pick the token up, so such a link is shown at once, as one arriving on a return from
    // the background is.
    AppServices::setResetLinkHandler([](const QUrl &url) {
        if (hasLaunchRouted())
            SharedData::shared().setValue(SharedData::ResetPasswordBackgroundLaunchKey, true);
        ResetLink::handle(url);
    });
}

void resetForTests()
{
    state() = State();
}

} // namespace UpdatePasswordPresentation
