/*
 * Computes the quilt's block size from a screen width; blockSizeForDevice feeds it the width of
 * the legacy rotated bounds.
 */
#include "Templates/Essentials/View/Discover/EssentialsDiscoverCellSizeHelper.h"

#include "Utility/UI/Legacy.h"

#include <cmath>

namespace EssentialsDiscoverCellSizeHelper {

QSizeF blockSizeForWidth(qreal screenWidth)
{
    const qreal available = screenWidth - 2 * kSideMargin;
    // The largest n with available / n >= 90 is floor(available / 90).
    const qreal columns = std::floor(available / kMinimumColumnWidth);
    // For a width of 320: 300 available, floor(300 / 90) = 3 columns, so blocks are 100 wide and
    // 150 high.
    qreal width = columns >= 1 ? available / columns : available;
    if (width <= 0)
        width = screenWidth > 0 ? screenWidth : 1;
    return QSizeF(width, 1.5 * width);
}

QSizeF blockSizeForDevice()
{
    return blockSizeForWidth(Legacy::boundsRotatedWithStatusBar().width());
}

} // namespace EssentialsDiscoverCellSizeHelper
