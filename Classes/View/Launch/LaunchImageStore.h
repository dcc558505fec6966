#pragma once

#include "View/Launch/LaunchImage.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

// The launch images as the launch screens show them: decoded once, just large enough for the
// screen, and shared by the root screen and the welcome screen it hands over to.
namespace LaunchImage {

using SharedImage = std::shared_ptr<const QImage>;

// The bundle's image of that name decoded just large enough to cover `pixels` (it is shown
// aspect-filled), with `devicePixelRatio` set. While a screen holds the answer, asking again
// answers the same image instead of decoding it anew. A null image when the bundle lacks it.
// Main thread.
SharedImage imageCovering(const QString &name, const QSize &pixels, qreal devicePixelRatio);

// The pixels an image of that side covers when it fills the launch screen: the launch bounds,
// turned to the side, at the device pixel ratio.
QSize shownPixels(const Metadata &metadata, bool landscapeSide, qreal devicePixelRatio);

// Starts decoding the image the first launch screen shows, on a worker thread, so that the
// rest of start-up goes on meanwhile; the first imageCovering() that asks for it takes it over.
// Main thread.
void prefetch(const Metadata &metadata, qreal devicePixelRatio);

} // namespace LaunchImage
