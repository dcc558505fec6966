#pragma once

#include <QImage>
#include <functional>

class QObject;

// The darkened, blurred artwork behind the player and playlist screens.
namespace PlayerArtwork {

// A playlist's artwork: darkened with black at alpha 0.2, blurred (radius 42, 8 passes,
// tinted black). Any thread.
QImage blurredArtwork(const QImage &artwork);
// What shows until the artwork arrives, or when there is none: the bundle's
// "essentials_discover_no_image" coloured "#dddddd", blurred the same way. Made once.
QImage blurredPlaceholder();

// blurredArtwork off the main thread (a large image takes a while); `show` runs on the main
// thread with the result, unless the context has gone by then.
void blurInBackground(const QImage &artwork, QObject *context,
                      std::function<void(const QImage &blurred)> show);

} // namespace PlayerArtwork
