#pragma once

// The "Essentials" storyboard's own scenes: the discover screen as its initial scene, the
// segues "Detail" and "DetailLegacy" to the class detail screen, and the interface
// "EssentialsDiscoverEmpty". Registered after the template placeholders, which it replaces.
namespace EssentialsDiscoverStoryboard {

void registerDiscoverScreens();

} // namespace EssentialsDiscoverStoryboard
