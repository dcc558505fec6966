#pragma once

// Storyboard "Launch" (initial scene: the welcome screen) and the placeholder first screens
// of the templates, in the storyboard registry.
namespace LaunchStoryboard {

void registerLaunchStoryboard();

// "Essentials" and "Universal" open a placeholder screen until their own screens register;
// call this before those registrations so that they win.
void registerTemplatePlaceholders();

} // namespace LaunchStoryboard
