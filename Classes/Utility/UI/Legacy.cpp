/*
 * Caches in an atomic tri-state whether the device runs a legacy system, and uses that answer to
 * adjust screen bounds. On a legacy system with the status bar in either landscape orientation,
 * width and height are swapped and the origin is kept, so 320×480 bounds read as 480×320.
 */
#include "Utility/UI/Legacy.h"

#include "Platform/UI/Screen.h"
#include "Utility/UI/InterfaceOrientation.h"

#include <atomic>

namespace Legacy {

namespace {
enum LegacyState : int { Unknown, OnLegacySystem, OnCurrentSystem };
// The cached answer; any thread may compute it, every computation gives the same value.
std::atomic<int> g_state{Unknown};
} // namespace

bool isLegacySystem()
{
    int state = g_state.load(std::memory_order_acquire);
    // Two threads may both see Unknown and both query the device; because they store the same
    // value, the race only costs a repeated query.
    if (state == Unknown) {
        state = pt::Device::current().isLegacySystem() ? OnLegacySystem : OnCurrentSystem;
        g_state.store(state, std::memory_order_release);
    }
    return state == OnLegacySystem;
}

void resetForTests()
{
    g_state.store(Unknown, std::memory_order_release);
}

QRectF boundsRotatedWithStatusBar(const pt::Screen &screen)
{
    const QRectF bounds = screen.bounds();
    if (!isLegacySystem() || !isLandscape(StatusBar::orientation()))
        return bounds;
    return QRectF(bounds.topLeft(), bounds.size().transposed());
}

QRectF boundsRotatedWithStatusBar()
{
    return boundsRotatedWithStatusBar(pt::Screen::main());
}

} // namespace Legacy
