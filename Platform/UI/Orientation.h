#pragma once

#include <QSizeF>

namespace pt {

// Interface orientations with the platform's values, as the screens' rotation hooks and
// orientation masks use them: a mask has bit (1 << orientation) set for each allowed one.
namespace Orientation {

constexpr int Unknown = 0;
constexpr int Portrait = 1;
constexpr int PortraitUpsideDown = 2;
constexpr int LandscapeRight = 3;
constexpr int LandscapeLeft = 4;

constexpr int maskOf(int orientation)
{
    return 1 << orientation;
}
constexpr bool isLandscape(int orientation)
{
    return orientation == LandscapeRight || orientation == LandscapeLeft;
}
// A screen wider than tall is in landscape (right, the side a phone is usually turned to).
inline int forShape(const QSizeF &size)
{
    return size.width() > size.height() ? LandscapeRight : Portrait;
}

} // namespace Orientation

} // namespace pt
