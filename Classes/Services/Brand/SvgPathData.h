#pragma once

#include <QPainterPath>
#include <QStringView>

// The path data of an SVG "d" attribute as a painter path: move, line, horizontal,
// vertical, cubic and quadratic curves with their smooth forms, elliptical arcs and close,
// each absolute or relative. Parsing stops at the first malformed command and keeps what
// came before it, as SVG renderers do. Geometry out of range counts as malformed: numbers and
// coordinates a painter path cannot hold (not finite, or from 1e128 on) and arcs whose ellipse
// overflows.
namespace SvgPathData {

QPainterPath parse(QStringView data);

} // namespace SvgPathData
