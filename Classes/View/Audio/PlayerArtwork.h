#pragma once

#include <QImage>
#include <QUrl>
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
// The player screen's stand-in for artwork: the same picture in a dark grey under the
// artwork's own darkening and blur, so that the player's white texts stay readable on it
// (the light placeholder leaves them white on light grey). Made once.
QImage blurredPlayerPlaceholder();

// blurredArtwork off the main thread (a large image takes a while); `show` runs on the main
// thread with the result, unless the context has gone by then.
void blurInBackground(const QImage &artwork, QObject *context,
                      std::function<void(const QImage &blurred)> show);

// Loads a playlist's artwork through the image source at high priority and hands it over
// blurred, on the main thread. A new load or a cancel drops the one before, whatever stage it
// has reached; nothing is handed over once the owner (the screen holding the loader) is gone.
class Loader
{
public:
    using Show = std::function<void(const QImage &blurred)>;

    explicit Loader(QObject *owner) : m_owner(owner) {}
    ~Loader() { cancel(); }
    Loader(const Loader &) = delete;
    Loader &operator=(const Loader &) = delete;

    // Nothing is shown for an empty URL or an image that does not load.
    void load(const QUrl &url, Show show);
    void cancel();

private:
    QObject *m_owner;
    quint64 m_loadId = 0;
    quint64 m_generation = 0; // the current load; results of older ones are dropped
};

} // namespace PlayerArtwork
