/*
 * Registers storyboard "Launch", whose initial scene is a new WelcomeController, and storyboards
 * "Essentials" and "Universal", whose initial scenes are placeholder screens that show their own
 * names.
 */
#include "View/Launch/LaunchStoryboard.h"

#include "Platform/UI/Storyboard.h"
#include "View/Launch/TemplatePlaceholderController.h"
#include "View/Launch/WelcomeController.h"

namespace LaunchStoryboard {

void registerLaunchStoryboard()
{
    pt::Storyboard &launch = pt::StoryboardRegistry::shared().registerStoryboard(
        QStringLiteral("Launch"));
    launch.setInitialScene(QStringLiteral("Welcome"),
                           [] { return std::make_unique<WelcomeController>(); });
}

void registerTemplatePlaceholders()
{
    for (const QString &name : {QStringLiteral("Essentials"), QStringLiteral("Universal")}) {
        // The factory captures name by value, so each storyboard keeps its own name after the loop
        // has moved on.
        pt::StoryboardRegistry::shared().registerStoryboard(name).setInitialScene(
            name, [name] { return std::make_unique<TemplatePlaceholderController>(name); });
    }
}

} // namespace LaunchStoryboard
