#include "View/Audio/PlayerArtwork.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Core/Dispatch.h"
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
        const QImage image(pt::Bundle::main().pathForResource(
            QStringLiteral("essentials_discover_no_image"), QStringLiteral("png")));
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

} // namespace PlayerArtwork
