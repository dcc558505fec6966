#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>

// The geometry of the routine page's cells, apart from any text or widget so that it reads
// as the rules it keeps.
//
// Template and quick-note cells lay their texts on a grid of twelve units per line, with a
// margin of 10 points on the left, top and bottom and 5 points between columns and between
// lines (a gap only between two lines that both have height).
namespace EssentialsExerciseCellGeometry {

inline constexpr qreal Margin = 10;
inline constexpr qreal Gap = 5;
inline constexpr int UnitsPerLine = 12;

// The unit of a line with that many columns, on a cell as wide as the screen; 0 when the
// screen is too narrow.
qreal unitForColumns(qreal screenWidth, int columns);

// One line as the measuring hook sees it: each column's width in units and the height its
// text measured at that width (0 for no text).
struct GridLine
{
    QList<int> units;
    QList<QSizeF> measured;
};

struct GridLayout
{
    QList<qreal> lineUnits; // the unit of each line
    QList<QRectF> frames;   // every column of every line, in order
    qreal height = 0;       // the cell's height
};

GridLayout layOutGrid(qreal screenWidth, const QList<GridLine> &lines);

// The guide row: icon (1 unit), title (10 units), disclosure (1 unit) on one line whose unit
// leaves 5 points at the right edge.
qreal guideUnit(qreal screenWidth);
struct GuideLayout
{
    QRectF icon;
    QRectF title;
    QRectF disclosure;
    qreal height = 0;
};
GuideLayout layOutGuide(qreal screenWidth, const QSizeF &icon, const QSizeF &title,
                        const QSizeF &disclosure);

// The divider: a 10-point coloured half above and below a 1-point line, each half only when
// shown. Halves that are not shown get the empty rectangle.
struct DividerLayout
{
    QRectF top;
    QRectF line;
    QRectF bottom;
    qreal height = 0;
};
DividerLayout layOutDivider(qreal screenWidth, bool showTop, bool showBottom);

} // namespace EssentialsExerciseCellGeometry
