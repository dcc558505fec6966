/*
 * Shows a placeholder background, or a loaded artwork image, through a shared blur. load() fetches
 * the image from the shared source and blurs it only if the owner still exists and no newer load
 * or cancel has bumped m_generation. m_blurIsArtwork lets a new load cancel an artwork still being
 * blurred while leaving a placeholder's blur running.
 */
#include "View/Audio/PlayerArtwork.h"

#include "Platform/Core/ImageSource.h"
#include "Utility/UI/ArtworkBackground.h"

#include <QPointer>

namespace PlayerArtwork {

void Loader::showPlaceholder(Show show, ArtworkBackground::Placeholder kind)
{
    m_blurIsArtwork = false;
    ArtworkBackground::showPlaceholder(m_blur, std::move(show), kind);
}

void Loader::load(const QUrl &url, Show show)
{
    cancelLoad();
    // An earlier artwork still being blurred is not this load's; the placeholder's blur is.
    if (m_blurIsArtwork)
        m_blur.cancel();
    pt::ImageSource *source = pt::ImageSource::shared();
    if (!source || url.isEmpty())
        return;
    // Example: load A captures generation 0; load B's cancelLoad raises it to 1, so A's late
    // callback sees 0 ≠ 1 and is dropped.
    const quint64 generation = m_generation;
    const QPointer<QObject> owner(m_owner);
    m_loadId = source->load(url, pt::ImageSource::High,
                            [this, owner, generation, show = std::move(show)](
                                const QImage &image, bool, std::optional<pt::Error>) {
                                if (!owner || generation != m_generation)
                                    return;
                                m_loadId = 0;
                                if (image.isNull())
                                    return;
                                m_blurIsArtwork = true;
                                ArtworkBackground::showArtwork(m_blur, image, show);
                            });
}

void Loader::cancel()
{
    cancelLoad();
    m_blur.cancel();
}

void Loader::cancelLoad()
{
    ++m_generation;
    if (m_loadId && pt::ImageSource::shared())
        pt::ImageSource::shared()->cancel(m_loadId);
    m_loadId = 0;
}

} // namespace PlayerArtwork
