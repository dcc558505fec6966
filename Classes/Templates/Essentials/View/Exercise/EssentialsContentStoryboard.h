#pragma once

// The routine content on storyboard "Essentials": the scene "Guide" (pushed by a routine
// page), and the segues "Guide" and "Unlock" with their "Legacy" twins, which push the guide
// and unlock screens from the class detail screen. The presenter sets the guide or program
// identifier in its segue preparation.
namespace EssentialsContentStoryboard {

inline constexpr const char *StoryboardName = "Essentials";
inline constexpr const char *GuideScene = "Guide";

void registerContentScreens();

} // namespace EssentialsContentStoryboard
