#pragma once

#include <QString>

namespace pt {
class ViewController;
}

// Hands a password-reset link's token over to the set-password screen ("UpdatePassword" of
// storyboard "Login"), pushed without animation on top of whatever the key window shows.
// Main thread only.
namespace UpdatePasswordPresentation {

// Pushes the set-password screen onto the key window's root navigation controller (or the
// root screen's navigation controller); nullptr when there is none to push onto.
pt::ViewController *pushUpdatePasswordScreen();

// The welcome screen's hand-over of the pending reset token. The token stays in SharedData
// for the password update, and every later welcome showing (after a sign-out, say) sees it
// again: only a token not handed over before is shown, so a used link does not come back.
bool pushForPendingResetToken();
// Whether a reset token waits that was not handed over yet.
bool hasPendingResetToken();

// A link opened in the running application: always shown, and its token counts as handed
// over.
void pushForOpenedLink();

// Whether a welcome screen has routed in this run: from then on a link has to be shown by
// whoever receives it, since no start-up decision will pick its token up.
void noteLaunchRouted();
bool hasLaunchRouted();

// Makes reset links show the set-password screen: the reset-link handler of the application,
// and the presenter it calls.
void installResetLinkHandling();

// Test hook: forgets the tokens handed over and the routed mark.
void resetForTests();

} // namespace UpdatePasswordPresentation
