#pragma once

namespace pt {
class ViewController;
}

// Sign-out as the settings list offers it, for any screen that offers it too.
namespace SettingsSignOut {

// Asks in an action sheet; a confirmed sign-out clears the stored token (the member's row
// and e-mail stay) and makes the welcome screen the only screen of the screen's navigation
// controller. Cancel changes nothing.
void confirm(pt::ViewController *screen);

} // namespace SettingsSignOut
