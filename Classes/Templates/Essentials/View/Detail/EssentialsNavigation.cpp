/*
 * Pushes a storyboard's initial scene onto a navigation controller, animated. It does nothing when
 * the controller is null.
 */
#include "Templates/Essentials/View/Detail/EssentialsNavigation.h"

#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Storyboard.h"

namespace EssentialsNavigation {

void pushInitialScene(pt::NavigationController *navigation, const QString &storyboardName)
{
    if (!navigation)
        return;
    navigation->pushViewController(
        pt::StoryboardRegistry::shared().instantiateInitialViewController(storyboardName), true);
}

} // namespace EssentialsNavigation
