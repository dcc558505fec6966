/*
 * Adds the routine content to the "Essentials" storyboard. It registers a guide scene with its
 * factory and two segue names that push that scene by its identifier. It also registers two more
 * segue names that push a new unlock controller from a factory, with no scene identifier.
 */
#include "Templates/Essentials/View/Exercise/EssentialsContentStoryboard.h"

#include "Platform/UI/Storyboard.h"
#include "Templates/Essentials/View/Guide/EssentialsGuideViewController.h"
#include "Templates/Essentials/View/Unlock/EssentialsUnlockViewController.h"

namespace EssentialsContentStoryboard {

void registerContentScreens()
{
    pt::Storyboard &essentials =
        pt::StoryboardRegistry::shared().registerStoryboard(QLatin1String(StoryboardName));
    const QString guide = QLatin1String(GuideScene);
    essentials.registerScene(guide,
                             [] { return std::make_unique<EssentialsGuideViewController>(); });
    for (const QString &name : {QStringLiteral("Guide"), QStringLiteral("GuideLegacy")})
        essentials.registerSegue(name, pt::SegueDefinition{guide, {}, pt::SegueKind::Push});
    // One factory serves both unlock segues; each call builds a new controller.
    const pt::SceneFactory unlock = [] {
        return std::make_unique<EssentialsUnlockViewController>();
    };
    for (const QString &name : {QStringLiteral("Unlock"), QStringLiteral("UnlockLegacy")})
        essentials.registerSegue(name, pt::SegueDefinition{QString(), unlock, pt::SegueKind::Push});
}

} // namespace EssentialsContentStoryboard
