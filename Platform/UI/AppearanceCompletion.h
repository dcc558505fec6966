#pragma once

#include <functional>

namespace pt {

// The last part of the global appearance, left by its setter for the moment anything first
// reads the appearance (a bar or bar button item being made): the brand's fonts, which wait
// for the font database, are then resolved while the rest of start-up runs. A later call
// replaces a completion that has not run yet. Main thread.
void completeAppearanceOnFirstRead(std::function<void()> completion);

// Runs the pending completion, once; nothing when none is pending. Every appearance reader
// calls it before it answers. Main thread.
void completeAppearance();

} // namespace pt
