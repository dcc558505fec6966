/*
 * Reads a small subset of SVG and renders it in a single colour. read walks the XML once, taking
 * the root's view box (or its width and height) and each path element's data and fill rule. render
 * calls read, sizes an image from the box and the screen scale, then maps the picture's extent
 * onto the box, scaled uniformly and centred, before filling every path.
 */
#include "Services/Brand/SvgIcon.h"

#include "Services/Brand/SvgPathData.h"

#include <QPainter>
#include <QStringList>
#include <QXmlStreamReader>
#include <cmath>

namespace {

// By its local name, whatever namespace it is in.
QString attribute(const QXmlStreamAttributes &attributes, QLatin1String name)
{
    // Compares local names, so a namespace prefix on the attribute is ignored. The first match
    // wins, and a missing attribute gives an empty string.
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (attribute.name() == name)
            return attribute.value().toString();
    }
    return {};
}

// A length such as "22", "22px" or "22.5"; units other than pixels count as pixels.
qreal length(const QString &text)
{
    QString number = text.trimmed();
    // Trailing letters are stripped, so "22px" becomes 22. "50%" keeps its sign, fails to convert,
    // and yields 0.
    while (!number.isEmpty() && number.back().isLetter())
        number.chop(1);
    const qreal value = number.toDouble();
    return std::isfinite(value) ? value : 0;
}

QRectF viewBox(const QString &text)
{
    QString separated = text;
    // Commas count as spaces, so "0,0,24,24" and "0 0 24 24" both split into four parts.
    separated.replace(QLatin1Char(','), QLatin1Char(' '));
    const QStringList parts = separated.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return {};
    qreal numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toDouble(&ok);
        if (!ok || !std::isfinite(numbers[i]))
            return {};
    }
    const QRectF box(numbers[0], numbers[1], numbers[2], numbers[3]);
    // A box with zero or negative width or height counts as none, so the caller falls back to
    // width and height.
    return box.isValid() ? box : QRectF();
}

QPainterPath pathOf(const QXmlStreamAttributes &attributes)
{
    QPainterPath path = SvgPathData::parse(attribute(attributes, QLatin1String("d")));
    // Only "evenodd" selects odd-even filling; any other value, or none, fills by winding.
    if (attribute(attributes, QLatin1String("fill-rule")) == QLatin1String("evenodd"))
        path.setFillRule(Qt::OddEvenFill);
    else
        path.setFillRule(Qt::WindingFill);
    return path;
}

} // namespace

namespace SvgIcon {

QRectF Picture::extent() const
{
    // The view box already holds the width-and-height fallback, which read fills in; the paths'
    // bounds are the last resort.
    if (!viewBox.isEmpty())
        return viewBox;
    QRectF bounds;
    for (const QPainterPath &path : paths)
        bounds = bounds.united(path.boundingRect());
    return bounds;
}

std::optional<Picture> read(const QByteArray &svg)
{
    // Read with Qt's own reader, which loads nothing from outside the text: a picture from
    // the bundle never reaches further. Only a well-formed document is a picture.
    QXmlStreamReader reader(svg);
    Picture picture;
    bool rootSeen = false;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        // Only the first start element may be the root. Any other name refuses the whole document.
        if (!rootSeen) {
            rootSeen = true;
            if (reader.name() != QLatin1String("svg"))
                return std::nullopt;
            picture.viewBox = viewBox(attribute(attributes, QLatin1String("viewBox")));
            if (picture.viewBox.isEmpty()) {
                const QSizeF size(length(attribute(attributes, QLatin1String("width"))),
                                  length(attribute(attributes, QLatin1String("height"))));
                if (!size.isEmpty())
                    picture.viewBox = QRectF(QPointF(0, 0), size);
            }
        } else if (reader.name() == QLatin1String("path")) {
            // In document order, wherever they are nested.
            QPainterPath path = pathOf(attributes);
            if (!path.isEmpty())
                picture.paths.append(path);
        }
    }
    // A reader error catches malformed XML even after paths were collected; empty input has no
    // root and is refused.
    if (reader.hasError() || !rootSeen)
        return std::nullopt;
    return picture;
}

QImage render(const QByteArray &svg, const QSizeF &size, qreal scale, const QColor &color)
{
    const auto picture = read(svg);
    if (!picture)
        return {}; // the caller names the file
    // A 22 by 22 box at scale 2 gives a 44 by 44 pixel image; a box that rounds to no pixels gives
    // a null image.
    const QSize pixels = (size * scale).toSize();
    if (pixels.isEmpty())
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // With the pixel ratio set before painting, the painter below works in points.
    image.setDevicePixelRatio(scale);

    const QRectF extent = picture->extent();
    if (extent.isEmpty())
        return image;
    // A 24 by 24 extent in a 22 by 22 box scales by about 0.917 with no offset. A 48 by 24 extent
    // scales by 22/48, so it is 11 points high and is moved down by (22 - 11) / 2 = 5.5.
    const qreal factor = std::min(size.width() / extent.width(), size.height() / extent.height());
    if (!std::isfinite(factor) || !std::isfinite(extent.right()) || !std::isfinite(extent.bottom()))
        return image; // a picture no painter can scale: nothing drawn
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate((size.width() - extent.width() * factor) / 2,
                      (size.height() - extent.height() * factor) / 2);
    painter.scale(factor, factor);
    // Moves the extent's corner to the origin, so a view box that does not start at 0,0 still
    // fills the box.
    painter.translate(-extent.topLeft());
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (const QPainterPath &path : picture->paths)
        painter.drawPath(path);
    return image;
}

} // namespace SvgIcon
