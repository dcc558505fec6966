#pragma once

#include <QImage>
#include <QSize>
#include <QtGlobal>

namespace pt {

// The format a view paints without converting: RGB32, or premultiplied ARGB32 when `image` has
// alpha.
QImage::Format paintedFormat(const QImage &image);

// `image` drawn into a fresh image of `size` by a painter with smooth pixmap transform, the way
// a view reduces it on every paint, in its painted format. Any thread.
QImage smoothlyReduced(const QImage &image, const QSize &size);

// One row of an exact half of an opaque picture, with the very arithmetic the raster painter's
// smooth transform uses for a 2:1 reduction, so that its result is the same byte for byte: it
// samples bilinearly at each target pixel's centre, whose source position it places just short
// of the middle of the 2x2 block, weighing the first row and column 129/256 and the second
// 127/256 in 8-bit steps, rows first, each step truncated. `top` and `bottom` hold 2 *
// `halfWidth` pixels of 8-bit R, G, B each (as a PNG stores them); `out` gets `halfWidth`
// opaque RGB32 pixels.
void halveRgbRows(const uchar *top, const uchar *bottom, int halfWidth, QRgb *out);

} // namespace pt
