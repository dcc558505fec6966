/*
 * Computes frames and heights for the routine cells from measured sizes alone. unitForColumns
 * divides the width left after both margins and the gaps between columns by twelve. layOutGrid
 * stacks lines from the top, giving each line its own unit and placing its columns left to right.
 * layOutGuide centres an icon, a title and a disclosure vertically on one line using the
 * two-column unit. layOutDivider stacks optional coloured halves around a one-point line.
 */
#include "Templates/Essentials/View/Exercise/Cells/EssentialsExerciseCellGeometry.h"

#include <algorithm>

namespace EssentialsExerciseCellGeometry {

namespace {
constexpr qreal HalfHeight = 10;
constexpr qreal LineHeight = 1;
} // namespace

qreal unitForColumns(qreal screenWidth, int columns)
{
    // For a 320-point screen and 3 columns: (320 - 20 - 2 × 5) / 12 = 290 / 12 ≈ 24.17 points per
    // unit.
    const qreal unit = (screenWidth - 2 * Margin - Gap * (columns - 1)) / UnitsPerLine;
    // A screen narrower than the margins and gaps would give a negative unit, so it is clamped to
    // 0.
    return std::max<qreal>(0, unit);
}

GridLayout layOutGrid(qreal screenWidth, const QList<GridLine> &lines)
{
    GridLayout layout;
    qreal y = Margin;
    qreal previousHeight = 0;
    qreal total = 2 * Margin;
    for (qsizetype l = 0; l < lines.size(); ++l) {
        const GridLine &line = lines[l];
        const qreal unit = unitForColumns(screenWidth, int(line.units.size()));
        layout.lineUnits << unit;
        qreal height = 0;
        for (const QSizeF &size : line.measured)
            height = std::max(height, size.height());
        // Two lines are apart by a gap only when both have something to show.
        const qreal gap = l > 0 && previousHeight > 0 && height > 0 ? Gap : 0;
        // The first line sits at the top margin; each later line starts below the previous line's
        // height plus the gap.
        if (l > 0)
            y += previousHeight + gap;
        total += height + gap;
        qreal x = Margin;
        for (qsizetype c = 0; c < line.units.size(); ++c) {
            // The frame takes the measured size as it is; value(c) gives an empty size when fewer
            // sizes than units were measured.
            layout.frames << QRectF(QPointF(x, y), line.measured.value(c));
            // The next column starts after this column's width in units and one gap.
            x += line.units[c] * unit + Gap;
        }
        previousHeight = height;
    }
    layout.height = total;
    return layout;
}

qreal guideUnit(qreal screenWidth)
{
    // For a 320-point screen: (320 - 20 - 5) / 12 ≈ 24.58.
    return unitForColumns(screenWidth, 2);
}

GuideLayout layOutGuide(qreal screenWidth, const QSizeF &icon, const QSizeF &title,
                        const QSizeF &disclosure)
{
    const qreal unit = guideUnit(screenWidth);
    GuideLayout layout;
    // The row is as tall as its tallest piece plus the top and bottom margins.
    layout.height = std::max({icon.height(), title.height(), disclosure.height()}) + 2 * Margin;
    const qreal middle = layout.height / 2;
    layout.icon = QRectF(QPointF(Margin, middle - icon.height() / 2), icon);
    // A title taller than either icon starts at the top margin instead of being centred.
    const bool titleCentred =
        title.height() < icon.height() && title.height() < disclosure.height();
    layout.title =
        QRectF(QPointF(unit + 15, titleCentred ? middle - title.height() / 2 : Margin), title);
    layout.disclosure =
        QRectF(QPointF(11 * unit + 20, middle - disclosure.height() / 2), disclosure);
    return layout;
}

DividerLayout layOutDivider(qreal screenWidth, bool showTop, bool showBottom)
{
    DividerLayout layout;
    // The line moves down by the top half's height only when that half is shown.
    const qreal lineTop = showTop ? HalfHeight : 0;
    if (showTop)
        layout.top = QRectF(0, 0, screenWidth, HalfHeight);
    layout.line = QRectF(0, lineTop, screenWidth, LineHeight);
    if (showBottom)
        layout.bottom = QRectF(0, lineTop + LineHeight, screenWidth, HalfHeight);
    // With both halves shown the divider is 1 + 10 + 10 = 21 points high; with neither it is 1.
    layout.height = LineHeight + (showTop ? HalfHeight : 0) + (showBottom ? HalfHeight : 0);
    return layout;
}

} // namespace EssentialsExerciseCellGeometry
