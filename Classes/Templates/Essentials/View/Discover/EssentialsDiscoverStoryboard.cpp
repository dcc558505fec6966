/*
 * Registers the discover screens on the "Essentials" storyboard: the discover controller becomes
 * its initial scene, two segue names each build a new class detail controller, and the empty
 * view's interface is registered last.
 */
#include "Templates/Essentials/View/Discover/EssentialsDiscoverStoryboard.h"

#include "Platform/UI/Storyboard.h"
#include "Templates/Essentials/View/Detail/EssentialsClassDetailController.h"
#include "Templates/Essentials/View/Discover/EssentialsDiscoverController.h"
#include "Templates/Essentials/View/Discover/EssentialsDiscoverEmptyView.h"

namespace EssentialsDiscoverStoryboard {

void registerDiscoverScreens()
{
    pt::Storyboard &essentials =
        pt::StoryboardRegistry::shared().registerStoryboard(QStringLiteral("Essentials"));
    essentials.setInitialScene(EssentialsDiscoverController::sceneIdentifier,
                               [] { return std::make_unique<EssentialsDiscoverController>(); });
    // Both names get the same definition, an empty first field and a factory, so either segue name
    // opens the same detail screen.
    for (const QString &name : {QStringLiteral("Detail"), QStringLiteral("DetailLegacy")}) {
        essentials.registerSegue(
            name, pt::SegueDefinition{
                      {}, [] { return std::make_unique<EssentialsClassDetailController>(); }});
    }
    EssentialsDiscoverEmptyView::registerInterface();
}

} // namespace EssentialsDiscoverStoryboard
