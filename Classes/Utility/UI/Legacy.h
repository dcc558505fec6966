#pragma once

#include <QRectF>

namespace pt {
class Screen;
}

// Screen bounds as layout code expects them. Systems before 8.0 kept the bounds in
// portrait whatever the rotation, so there the width and height follow the status bar.
namespace Legacy {

// The screen's bounds, width and height exchanged (origin kept) when the system is a
// legacy one and the status bar stands in either landscape orientation.
QRectF boundsRotatedWithStatusBar(const pt::Screen &screen);
QRectF boundsRotatedWithStatusBar();

// Whether the device's system version, read as a number, is below 8.0. Computed once
// per process on first use; layout code calls this often.
bool isLegacySystem();
// Test hook: forgets the computed answer so that the next call reads the device again.
void resetForTests();

} // namespace Legacy
