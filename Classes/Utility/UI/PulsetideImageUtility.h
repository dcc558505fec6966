#pragma once

#include <QColor>
#include <QImage>

namespace PulsetideUtility {

// A new image of the same size in points, at a scale of 1, tinted with the colour: the
// colour masked by the image's alpha, multiplied with the image. White takes the colour,
// black stays black, transparent parts stay transparent. A null image gives a null image.
QImage colorizeImageWithColor(const QImage &image, const QColor &color);

} // namespace PulsetideUtility
