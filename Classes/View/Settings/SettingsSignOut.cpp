#include "View/Settings/SettingsSignOut.h"

#include "Platform/UI/Alert.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Storyboard.h"
#include "Services/Account/AccountService.h"
#include "Utility/PTTranslationService.h"

#include <QPointer>

namespace SettingsSignOut {

namespace {

void signOut(pt::ViewController *screen)
{
    AccountService().signout();
    pt::NavigationController *navigation = screen->navigationController();
    auto welcome =
        pt::StoryboardRegistry::shared().instantiateInitialViewController(QStringLiteral("Launch"));
    if (navigation && welcome)
        navigation->setRootViewController(std::move(welcome), true);
}

} // namespace

void confirm(pt::ViewController *screen)
{
    QPointer<pt::ViewController> self(screen);
    pt::AlertOverlay::showActionSheet(
        PTTranslationService::translate(QStringLiteral("settings.action.signout.title")),
        PTTranslationService::translate(QStringLiteral("settings.action.cancel")),
        {PTTranslationService::translate(QStringLiteral("settings.action.signout"))},
        [self](int index) {
            if (index == 1 && self)
                signOut(self);
        });
}

} // namespace SettingsSignOut
