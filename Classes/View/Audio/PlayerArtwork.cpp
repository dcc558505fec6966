#include "View/Audio/PlayerArtwork.h"

#include "Platform/Core/BundleImages.h"
#include "Platform/Core/Dispatch.h"
#include "Platform/Core/ImageSource.h"
#include "Platform/UI/ImageEffects.h"
#include "Utility/UI/PulsetideImageUtility.h"

#include <QPointer>

namespace PlayerArtwork {

namespace {

QImage blur(const QImage &image)
{
    return pt::ImageEffects::blur(image, 42, 8, Qt::black);
}

} // namespace

QImage blurredArtwork(const QImage &artwork)
{
    if (artwork.isNull())
        return {};
    return blur(PulsetideUtility::colorizeImageWithColor(artwork, QColor(0, 0, 0, 51)));
}

QImage blurredPlaceholder()
{
    static const QImage placeholder = [] {
        const QImage image = pt::BundleImages::shared().image(
            QStringLiteral("essentials_discover_no_image"), QStringLiteral("png"));
        if (image.isNull())
            return QImage();
        return blur(PulsetideUtility::colorizeImageWithColor(image, QColor(0xdd, 0xdd, 0xdd)));
    }();
    return placeholder;
}

void blurInBackground(const QImage &artwork, QObject *context,
                      std::function<void(const QImage &blurred)> show)
{
    pt::Dispatch::global([artwork, context = QPointer<QObject>(context), show = std::move(show)] {
        const QImage blurred = blurredArtwork(artwork);
        pt::Dispatch::main([context, show, blurred] {
            if (context)
                show(blurred);
        });
    });
}

void Loader::load(const QUrl &url, Show show)
{
    cancel();
    pt::ImageSource *source = pt::ImageSource::shared();
    if (!source || url.isEmpty())
        return;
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
                                blurInBackground(image, owner,
                                                 [this, generation, show](const QImage &blurred) {
                                                     if (generation == m_generation)
                                                         show(blurred);
                                                 });
                            });
}

void Loader::cancel()
{
    ++m_generation;
    if (m_loadId && pt::ImageSource::shared())
        pt::ImageSource::shared()->cancel(m_loadId);
    m_loadId = 0;
}

} // namespace PlayerArtwork
