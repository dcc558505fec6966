#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <optional>

// One-colour icons from SVG pictures: every path of the picture filled with one colour.
// Only the paths' outlines count; strokes, transforms, gradients and the other shapes are
// not drawn.
namespace SvgIcon {

struct Picture
{
    QRectF viewBox; // the picture's own coordinates; empty when it gives none
    QList<QPainterPath> paths;

    // The area to fit: the view box, else the width and height, else the paths' bounds.
    QRectF extent() const;
};

// Reads a picture from the file's bytes; nothing when they are no SVG document. Never
// touches the network or the disk (no external entities, no DTD).
std::optional<Picture> read(const QByteArray &svg);

// The picture scaled uniformly to fit a box of the size in points and centred in it, drawn
// at the screen scale (the image carries it as its device pixel ratio). A null image when
// the bytes hold no picture.
QImage render(const QByteArray &svg, const QSizeF &size, qreal scale, const QColor &color);

} // namespace SvgIcon
