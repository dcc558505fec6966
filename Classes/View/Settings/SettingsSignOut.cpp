/*
 * Runs sign-out from a settings screen. confirm shows an action sheet, and its sign-out button
 * calls signOut. signOut signs the account out, replaces the navigation root with the Launch
 * storyboard's initial screen, and then reports an outcome that was not stored in an alert.
 */
#include "View/Settings/SettingsSignOut.h"

#include "Platform/UI/Alert.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Storyboard.h"
#include "Services/Account/AccountService.h"
#include "Utility/PTTranslationService.h"

#include <QPointer>

namespace SettingsSignOut {

namespace {

// The member is signed out in any case; a sign-out the device could not save is told, since
// the next start may not know of it.
void tellUnsaved(AccountService::SignOut outcome)
{
    if (outcome == AccountService::SignOut::Stored)
        return;
    const auto text = [](const char *key) {
        return PTTranslationService::translate(QString::fromLatin1(key));
    };
    pt::AlertOverlay::showAlert(text("settings.signout.unsaved.alert.title"),
                                outcome == AccountService::SignOut::NextStart
                                    ? text("settings.signout.unsaved.alert.message.next_start")
                                    : text("settings.signout.unsaved.alert.message.this_run"),
                                text("settings.signout.unsaved.alert.close_button"), {},
                                [](int) {});
}

void signOut(pt::ViewController *screen)
{
    // The sign-out happens first; the alert is raised only after the root has been replaced.
    const AccountService::SignOut outcome = AccountService().signout();
    pt::NavigationController *navigation = screen->navigationController();
    auto welcome =
        pt::StoryboardRegistry::shared().instantiateInitialViewController(QStringLiteral("Launch"));
    // Without a navigation controller or a Launch screen the member is signed out but stays on
    // this screen.
    if (navigation && welcome)
        navigation->setRootViewController(std::move(welcome), true);
    tellUnsaved(outcome);
}

} // namespace

void confirm(pt::ViewController *screen)
{
    // The sheet's callback can run after the screen is gone, and the guarded pointer turns that
    // case into a no-op.
    QPointer<pt::ViewController> self(screen);
    pt::AlertOverlay::showActionSheet(
        PTTranslationService::translate(QStringLiteral("settings.action.signout.title")),
        PTTranslationService::translate(QStringLiteral("settings.action.cancel")),
        {PTTranslationService::translate(QStringLiteral("settings.action.signout"))},
        [self](int index) {
            // Only index 1, the single sign-out action, goes on; any other index does nothing.
            if (index == 1 && self)
                signOut(self);
        });
}

} // namespace SettingsSignOut
