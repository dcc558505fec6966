/*
 * Parses SVG path data into a QPainterPath. A Tokens cursor splits the text into command letters,
 * numbers and arc flags. parse runs each command, repeating it while numbers follow, and keeps the
 * current point, the subpath start, the last control point and the previous command, which
 * relative coordinates, Z, and the smooth S and T commands need. arcTo turns elliptical arcs into
 * cubic curves. A malformed or out-of-range token stops parsing, and the path built up to that
 * point is returned.
 */
#include "Services/Brand/SvgPathData.h"

#include <QList>
#include <QtMath>
#include <array>
#include <cmath>
#include <optional>

namespace {

// Painter paths ignore coordinates from 1e128 on (with a warning); the path data treats them,
// and anything not finite, as out of range.
constexpr qreal kLargestCoordinate = 1e128;

bool inRange(qreal value)
{
    // Rejects NaN, infinities and any magnitude of 1e128 or more, negative values included.
    return std::isfinite(value) && std::abs(value) < kLargestCoordinate;
}

bool inRange(QPointF point)
{
    return inRange(point.x()) && inRange(point.y());
}

// A cursor over the path data. Each reader skips separators first; on failure it leaves the
// position after those separators, so the caller can try another kind of token.
class Tokens
{
public:
    explicit Tokens(QStringView data) : m_data(data) {}

    void skipSeparators()
    {
        // Runs of commas are skipped as well, so "1,,2" reads as two numbers.
        while (m_pos < m_data.size() && (m_data[m_pos].isSpace() || m_data[m_pos] == u','))
            ++m_pos;
    }

    bool atEnd()
    {
        skipSeparators();
        return m_pos >= m_data.size();
    }

    // The next command letter, if the next token is one.
    std::optional<QChar> command()
    {
        skipSeparators();
        // Any letter counts here; parse decides whether it is a known command.
        if (m_pos < m_data.size() && m_data[m_pos].isLetter())
            return m_data[m_pos++];
        return std::nullopt;
    }

    bool numberFollows()
    {
        skipSeparators();
        if (m_pos >= m_data.size())
            return false;
        const QChar c = m_data[m_pos];
        // Only peeks without consuming; parse uses it to decide whether the current command
        // repeats.
        return c.isDigit() || c == u'-' || c == u'+' || c == u'.';
    }

    // A number as SVG writes it: "-1.5e3", ".5.5" (two numbers), "10-2" (two numbers).
    std::optional<qreal> number()
    {
        // Example "10-2": digits stop at the minus sign, giving 10, and the next call reads -2.
        // For ".5.5" the second dot ends the first number, so the result is 0.5 then 0.5.
        skipSeparators();
        const qsizetype start = m_pos;
        if (m_pos < m_data.size() && (m_data[m_pos] == u'-' || m_data[m_pos] == u'+'))
            ++m_pos;
        bool digits = false;
        while (m_pos < m_data.size() && m_data[m_pos].isDigit()) {
            ++m_pos;
            digits = true;
        }
        if (m_pos < m_data.size() && m_data[m_pos] == u'.') {
            ++m_pos;
            while (m_pos < m_data.size() && m_data[m_pos].isDigit()) {
                ++m_pos;
                digits = true;
            }
        }
        // A lone sign or dot holds no digits and is not a number; the position is restored.
        if (!digits) {
            m_pos = start;
            return std::nullopt;
        }
        // The exponent is consumed only when digits follow it, so "2e" reads 2 and leaves "e" to
        // be read as a command letter.
        if (m_pos < m_data.size() && (m_data[m_pos] == u'e' || m_data[m_pos] == u'E')) {
            qsizetype exponent = m_pos + 1;
            if (exponent < m_data.size() && (m_data[exponent] == u'-' || m_data[exponent] == u'+'))
                ++exponent;
            if (exponent < m_data.size() && m_data[exponent].isDigit()) {
                m_pos = exponent;
                while (m_pos < m_data.size() && m_data[m_pos].isDigit())
                    ++m_pos;
            }
        }
        bool ok = false;
        const qreal value = m_data.sliced(start, m_pos - start).toDouble(&ok);
        // A value that fails to convert, overflows, or reaches 1e128 is refused, and the position
        // is restored.
        if (!ok || !inRange(value)) {
            m_pos = start;
            return std::nullopt;
        }
        return value;
    }

    // An arc flag: a single "0" or "1", which may run into the next number ("011").
    std::optional<bool> flag()
    {
        skipSeparators();
        // Exactly one character is taken. In "011 2" after an arc's rotation, the flags are 0 and
        // 1, and the end point is then 1,2.
        if (m_pos < m_data.size() && (m_data[m_pos] == u'0' || m_data[m_pos] == u'1'))
            return m_data[m_pos++] == u'1';
        return std::nullopt;
    }

private:
    QStringView m_data;
    qsizetype m_pos = 0;
};

// An elliptical arc from the current point, in the endpoint form SVG uses, drawn as cubic
// curves of at most a quarter turn each. False, drawing nothing, when the ellipse cannot be
// computed in finite numbers (end points near the largest double make the radii overflow).
bool arcTo(QPainterPath &path, QPointF to, qreal rx, qreal ry, qreal rotationDegrees, bool largeArc,
           bool sweep)
{
    const QPointF from = path.currentPosition();
    // Identical end points draw nothing and still count as success.
    if (from == to)
        return true;
    rx = std::abs(rx);
    ry = std::abs(ry);
    // A zero radius turns the arc into a straight line.
    if (rx == 0 || ry == 0) {
        path.lineTo(to);
        return true;
    }
    const qreal phi = qDegreesToRadians(rotationDegrees);
    const qreal cosPhi = std::cos(phi);
    const qreal sinPhi = std::sin(phi);
    // Half the chord, rotated into the ellipse's own axes. Example: from 0,0 to 10,0 with no
    // rotation gives x1 = -5 and y1 = 0.
    const qreal dx = (from.x() - to.x()) / 2;
    const qreal dy = (from.y() - to.y()) / 2;
    const qreal x1 = cosPhi * dx + sinPhi * dy;
    const qreal y1 = -sinPhi * dx + cosPhi * dy;
    // Radii too small for the two points grow until the arc just reaches.
    const qreal lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    // With radii 5 in the example, the numerator is 625 - 0 - 625 = 0, so the centre lies at the
    // chord's midpoint, 5,0. The clamp to zero absorbs rounding after the radii were scaled.
    const qreal numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const qreal denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    qreal factor = denominator == 0 ? 0 : std::sqrt(std::max<qreal>(0, numerator / denominator));
    // Of the two possible centres, this sign picks the one that matches the large-arc and sweep
    // flags.
    if (largeArc == sweep)
        factor = -factor;
    const qreal cx1 = factor * rx * y1 / ry;
    const qreal cy1 = -factor * ry * x1 / rx;
    const qreal cx = cosPhi * cx1 - sinPhi * cy1 + (from.x() + to.x()) / 2;
    const qreal cy = sinPhi * cx1 + cosPhi * cy1 + (from.y() + to.y()) / 2;

    const auto angle = [](qreal ux, qreal uy, qreal vx, qreal vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    // In the example, the start angle is pi and the raw sweep is pi. With sweep 0, the positive
    // sweep is turned into -pi so the arc runs the other way.
    const qreal theta1 = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    qreal delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    if (!std::isfinite(rx) || !std::isfinite(ry) || !std::isfinite(cx) || !std::isfinite(cy) ||
        !std::isfinite(theta1) || !std::isfinite(delta))
        return false;
    if (!sweep && delta > 0)
        delta -= 2 * M_PI;
    else if (sweep && delta < 0)
        delta += 2 * M_PI;

    // A sweep of pi gives 2 segments of a quarter turn each. The small epsilon keeps an exact
    // multiple of a quarter turn from gaining an extra segment through rounding.
    const int segments = std::max(1, int(std::ceil(std::abs(delta) / (M_PI / 2) - 1e-9)));
    const qreal step = delta / segments;
    // The standard cubic handle length for one segment: a quarter turn gives about 0.552 of the
    // radius.
    const qreal handle = 4.0 / 3.0 * std::tan(step / 4);
    const auto onEllipse = [&](qreal t, qreal scale, qreal offsetSign) {
        // A point of the ellipse (offsetSign 0) or its tangent handle (offsetSign +-1).
        const qreal ex = rx * (std::cos(t) - offsetSign * scale * std::sin(t));
        const qreal ey = ry * (std::sin(t) + offsetSign * scale * std::cos(t));
        return QPointF(cosPhi * ex - sinPhi * ey + cx, sinPhi * ex + cosPhi * ey + cy);
    };
    // Finite inputs can still give handles beyond the largest double.
    QList<std::array<QPointF, 3>> curves;
    qreal t = theta1;
    for (int i = 0; i < segments; ++i) {
        const qreal next = t + step;
        const std::array<QPointF, 3> curve{onEllipse(t, handle, 1), onEllipse(next, handle, -1),
                                           i == segments - 1 ? to : onEllipse(next, 0, 0)};
        if (!inRange(curve[0]) || !inRange(curve[1]) || !inRange(curve[2]))
            return false;
        curves.append(curve);
        t = next;
    }
    for (const auto &curve : std::as_const(curves))
        path.cubicTo(curve[0], curve[1], curve[2]);
    return true;
}

} // namespace

namespace SvgPathData {

QPainterPath parse(QStringView data)
{
    QPainterPath path;
    Tokens tokens(data);
    // Starts at the origin, so a relative first command is measured from 0,0.
    QPointF current;
    QPointF subpathStart;
    QPointF lastControl; // the second control point of the last curve, for S and T
    QChar previous;

    while (!tokens.atEnd()) {
        const auto letter = tokens.command();
        // Numbers with no command before them, such as data that begins "10 10", stop the parse
        // and return what has been built.
        if (!letter)
            break;
        const QChar upper = letter->toUpper();
        const bool relative = letter->isLower();
        // Only M uses this: its first pair moves, and any further pairs draw lines.
        bool first = true;
        // A command repeats while numbers follow it; Z takes none.
        do {
            // Recomputed on every repetition, so "m1 1 2 2" moves to 1,1 and then draws a line to
            // 3,3.
            const QPointF origin = relative ? current : QPointF();
            const auto point = [&]() -> std::optional<QPointF> {
                const auto x = tokens.number();
                const auto y = x ? tokens.number() : std::nullopt;
                if (!y)
                    return std::nullopt;
                // A relative step can still overflow; such geometry is dropped.
                const QPointF absolute = QPointF(*x, *y) + origin;
                return inRange(absolute) ? std::optional<QPointF>(absolute) : std::nullopt;
            };
            if (upper == u'Z') {
                path.closeSubpath();
                // What follows a close starts where the closed subpath began.
                path.moveTo(subpathStart);
                current = subpathStart;
                previous = upper;
                // Leaves the repeat loop at once; numbers right after a Z are no command, so the
                // outer loop then stops.
                break;
            }
            if (upper == u'M') {
                const auto to = point();
                // A missing or out-of-range coordinate ends parsing, keeping everything drawn so
                // far.
                if (!to)
                    return path;
                // Pairs after the first are implicit line-tos.
                if (first) {
                    path.moveTo(*to);
                    subpathStart = *to;
                } else {
                    path.lineTo(*to);
                }
                current = *to;
            } else if (upper == u'L') {
                const auto to = point();
                if (!to)
                    return path;
                path.lineTo(*to);
                current = *to;
            } else if (upper == u'H' || upper == u'V') {
                const auto value = tokens.number();
                if (!value)
                    return path;
                // H and V change one coordinate and keep the other from the current point.
                QPointF to = current;
                if (upper == u'H')
                    to.setX(*value + (relative ? current.x() : 0));
                else
                    to.setY(*value + (relative ? current.y() : 0));
                if (!inRange(to))
                    return path;
                current = to;
                path.lineTo(current);
            } else if (upper == u'C' || upper == u'S') {
                QPointF control1;
                if (upper == u'C') {
                    const auto c1 = point();
                    if (!c1)
                        return path;
                    control1 = *c1;
                } else {
                    // The first control point mirrors the last one only after C or S. Example:
                    // current point 10,10 and last control 8,6 give 12,14; after any other
                    // command, it is the current point.
                    const bool follows = previous == u'C' || previous == u'S';
                    control1 = follows ? 2 * current - lastControl : current;
                    if (!inRange(control1))
                        return path;
                }
                const auto control2 = point();
                const auto to = control2 ? point() : std::nullopt;
                if (!to)
                    return path;
                path.cubicTo(control1, *control2, *to);
                // The last control point is shared between cubic and quadratic commands; the
                // previous-command check keeps one kind from mirroring the other's point.
                lastControl = *control2;
                current = *to;
            } else if (upper == u'Q' || upper == u'T') {
                QPointF control;
                if (upper == u'Q') {
                    const auto c = point();
                    if (!c)
                        return path;
                    control = *c;
                } else {
                    // Same mirroring rule as S, but only after Q or T.
                    const bool follows = previous == u'Q' || previous == u'T';
                    control = follows ? 2 * current - lastControl : current;
                    if (!inRange(control))
                        return path;
                }
                const auto to = point();
                if (!to)
                    return path;
                path.quadTo(control, *to);
                lastControl = control;
                current = *to;
            } else if (upper == u'A') {
                // Each argument is read only if the one before it succeeded, so a missing argument
                // leaves the rest empty and the command fails as a whole.
                const auto rx = tokens.number();
                const auto ry = rx ? tokens.number() : std::nullopt;
                const auto rotation = ry ? tokens.number() : std::nullopt;
                const auto largeArc = rotation ? tokens.flag() : std::nullopt;
                const auto sweep = largeArc ? tokens.flag() : std::nullopt;
                const auto to = sweep ? point() : std::nullopt;
                // An arc that cannot be computed ends parsing without moving the current point.
                if (!to || !arcTo(path, *to, *rx, *ry, *rotation, *largeArc, *sweep))
                    return path;
                current = *to;
            } else {
                // Any other letter, including one that only looks like a command, ends the path
                // data.
                return path; // an unknown command ends the path data
            }
            // Recorded only after a command succeeds; S and T read it to decide whether to mirror.
            previous = upper;
            first = false;
        } while (tokens.numberFollows());
    }
    return path;
}

} // namespace SvgPathData
