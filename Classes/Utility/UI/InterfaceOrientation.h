#pragma once

// The interface orientations, with the platform's values (launch metadata stores them as
// numbers): 0 when none is known, 1 portrait, 2 upside down, 3 and 4 the two landscapes.
enum class InterfaceOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4,
};

bool isLandscape(InterfaceOrientation orientation);
bool isPortrait(InterfaceOrientation orientation);

// Where the status bar stands: unless something sets it, the UI layer's interface orientation
// (the main screen's shape at start, then what rotations made it). Read and written on the
// main thread.
namespace StatusBar {

InterfaceOrientation orientation();
void setOrientation(InterfaceOrientation orientation);
// Back to following the screen's shape.
void resetOrientation();

} // namespace StatusBar
