#pragma once

#include <QString>

namespace pt {
class NavigationController;
}

namespace EssentialsNavigation {

// Pushes the initial screen of the named storyboard, animated; nothing without a navigation
// controller. The mini player's hosts open the player ("Audio") this way.
void pushInitialScene(pt::NavigationController *navigation, const QString &storyboardName);

} // namespace EssentialsNavigation
