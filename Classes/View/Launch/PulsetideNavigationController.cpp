#include "View/Launch/PulsetideNavigationController.h"

#include "Services/Config/ConfigService.h"

int PulsetideNavigationController::supportedInterfaceOrientations() const
{
    // With no config loaded, or the feature off, only portrait is allowed.
    const auto config = ConfigService::shared().config();
    const bool rotates = config && config->boolFeatureForKey(QStringLiteral("rotation"));
    return rotates ? AllButUpsideDownMask : PortraitMask;
}
