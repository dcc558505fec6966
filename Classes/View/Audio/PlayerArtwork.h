#pragma once

#include "Platform/UI/BlurredImages.h"
#include "Utility/UI/ArtworkBackground.h"

#include <QImage>
#include <QUrl>
#include <functional>

class QObject;

// The darkened, blurred artwork behind the player and playlist screens (ArtworkBackground:
// blurred off the main thread, once per image).
namespace PlayerArtwork {

// Loads a playlist's artwork through the image source at high priority and hands it over
// blurred, on the main thread. A new load or a cancel drops the one before, whatever stage it
// has reached; nothing is handed over once the owner (the screen holding the loader) is gone.
class Loader
{
public:
    using Show = std::function<void(const QImage &blurred)>;

    explicit Loader(QObject *owner) : m_owner(owner), m_blur(owner) {}
    ~Loader() { cancel(); }
    Loader(const Loader &) = delete;
    Loader &operator=(const Loader &) = delete;

    // What shows until the artwork arrives, or when there is none: the blurred placeholder,
    // handed over at once when it is made and as its plain colour until then.
    void showPlaceholder(Show show, ArtworkBackground::Placeholder kind =
                                        ArtworkBackground::Placeholder::Light);
    // Nothing is shown for an empty URL or an image that does not load; an artwork that
    // arrives replaces the placeholder, even one still being blurred.
    void load(const QUrl &url, Show show);
    void cancel();

private:
    void cancelLoad();

    QObject *m_owner;
    quint64 m_loadId = 0;
    quint64 m_generation = 0; // the current load; results of older ones are dropped
    pt::BlurredBackground m_blur;
    bool m_blurIsArtwork = false; // the newest blur request is an artwork's, not the placeholder's
};

} // namespace PlayerArtwork
