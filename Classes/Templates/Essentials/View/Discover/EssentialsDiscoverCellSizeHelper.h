#pragma once

#include <QSizeF>

// The block of the discover quilt: the width of the largest number of equal columns no
// narrower than 90 points across the screen less 10 points at each side, and 1.5 times as
// high. A screen too narrow for one such column gets one column of the whole width that is
// left, so a block is never 0 wide.
namespace EssentialsDiscoverCellSizeHelper {

inline constexpr qreal kMinimumColumnWidth = 90;
inline constexpr qreal kSideMargin = 10;

QSizeF blockSizeForWidth(qreal screenWidth);
// For the main screen, as the legacy bounds give its width.
QSizeF blockSizeForDevice();

} // namespace EssentialsDiscoverCellSizeHelper
