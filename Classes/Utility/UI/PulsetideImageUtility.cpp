#include "Utility/UI/PulsetideImageUtility.h"

#include "Platform/UI/ImageEffects.h"

namespace PulsetideUtility {

QImage colorizeImageWithColor(const QImage &image, const QColor &color)
{
    if (image.isNull())
        return {};
    QImage source = image;
    // The tint is drawn at a scale of 1 over the image's size in points, so a high-density
    // image comes back at its point size.
    if (!qFuzzyCompare(image.devicePixelRatio(), 1.0)) {
        const QSize pointSize = (QSizeF(image.size()) / image.devicePixelRatio()).toSize();
        source = image.scaled(pointSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    source.setDevicePixelRatio(1.0);
    QImage result = pt::ImageEffects::colorize(source, color);
    result.setDevicePixelRatio(1.0);
    return result;
}

} // namespace PulsetideUtility
