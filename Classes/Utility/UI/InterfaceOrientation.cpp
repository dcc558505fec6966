/*
 * Sorts orientations into landscape and portrait pairs and keeps an optional status-bar
 * orientation override. While an override is set, StatusBar::orientation returns it; otherwise it
 * casts the application's current interface orientation to the enum. Unknown counts as neither
 * landscape nor portrait.
 */
#include "Utility/UI/InterfaceOrientation.h"

#include "Platform/UI/Application.h"

#include <optional>

bool isLandscape(InterfaceOrientation orientation)
{
    return orientation == InterfaceOrientation::LandscapeRight ||
           orientation == InterfaceOrientation::LandscapeLeft;
}

bool isPortrait(InterfaceOrientation orientation)
{
    return orientation == InterfaceOrientation::Portrait ||
           orientation == InterfaceOrientation::PortraitUpsideDown;
}

namespace StatusBar {

namespace {
// When empty, no override is in force and the application is asked instead.
std::optional<InterfaceOrientation> g_orientation; // main thread only
} // namespace

InterfaceOrientation orientation()
{
    if (g_orientation)
        return *g_orientation;
    return InterfaceOrientation(pt::Application::shared().interfaceOrientation());
}

void setOrientation(InterfaceOrientation orientation)
{
    g_orientation = orientation;
}

void resetOrientation()
{
    g_orientation.reset();
}

} // namespace StatusBar
