/*
 * Defines named blur recipes for artwork and placeholder backgrounds and feeds them to
 * pt::BlurredImages and pt::BlurredBackground. Each recipe first colours its source, the artwork
 * with translucent black and the placeholders with grey, then blurs it with a radius scaled to the
 * size it is made at. The helpers choose the recipe and the square target size from the main
 * screen. For placeholders they also supply a precomputed one-colour image to show while the blur
 * is pending.
 */
#include "Utility/UI/ArtworkBackground.h"

#include "Platform/Core/BundleImages.h"
#include "Platform/UI/ImageEffects.h"
#include "Platform/UI/Screen.h"
#include "Utility/UI/PulsetideImageUtility.h"

#include <cmath>

namespace ArtworkBackground {

namespace {

constexpr int kBlurRadius = 42;
constexpr int kBlurIterations = 8;

QImage blurred(const QImage &source, double scale)
{
    if (source.isNull())
        return {};
    // The radius is in the source's pixels: a source reduced to the screen blurs by as much less.
    const int radius = std::max(1, int(std::lround(kBlurRadius * scale)));
    return pt::ImageEffects::blur(source, radius, kBlurIterations, Qt::black);
}

QImage tintedAndBlurred(const QImage &source, const QColor &shade, double scale)
{
    return blurred(PulsetideUtility::colorizeImageWithColor(source, shade), scale);
}

QColor artworkShade()
{
    QColor shade(Qt::black);
    shade.setAlphaF(0.2f);
    return shade;
}

const QColor kPlaceholderShade(0xdd, 0xdd, 0xdd);
const QColor kPlayerPlaceholderShade(0x66, 0x66, 0x66);

// The placeholder as coloured before its blur.
QImage shadedPlaceholder(const QImage &source, Placeholder kind)
{
    // The player kind is greyed darker and then darkened again like artwork; the light kind gets
    // only the light grey.
    if (kind == Placeholder::Player)
        return PulsetideUtility::colorizeImageWithColor(
            PulsetideUtility::colorizeImageWithColor(source, kPlayerPlaceholderShade),
            artworkShade());
    return PulsetideUtility::colorizeImageWithColor(source, kPlaceholderShade);
}

// The mean colour of the image, premultiplied channels averaged.
QColor meanColour(const QImage &image)
{
    // In premultiplied form, transparent pixels add nothing to the colour sums.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    double sum[4] = {0, 0, 0, 0};
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            sum[0] += qRed(line[x]);
            sum[1] += qGreen(line[x]);
            sum[2] += qBlue(line[x]);
            sum[3] += qAlpha(line[x]);
        }
    }
    const double count = double(pixels.width()) * pixels.height();
    // An empty or fully transparent image gives transparent instead of a division by zero.
    if (count <= 0 || sum[3] <= 0)
        return Qt::transparent;
    const double alpha = sum[3] / count;
    // Dividing the premultiplied sums by the alpha sum gives an alpha-weighted straight colour.
    // Example: one opaque white pixel and one fully transparent pixel give colour sums of 255 and
    // an alpha sum of 255, so the result is white at alpha 127.5/255 = 0.5.
    return QColor::fromRgbF(float(sum[0] / sum[3]), float(sum[1] / sum[3]), float(sum[2] / sum[3]),
                            float(alpha / 255.0));
}

} // namespace

const pt::BlurredImages::Recipe &artworkRecipe()
{
    // Built on the first call; the same recipe object is returned on every later call.
    static const pt::BlurredImages::Recipe recipe{
        QStringLiteral("artwork"), [](const QImage &source, double scale) {
            return tintedAndBlurred(source, artworkShade(), scale);
        }};
    return recipe;
}

const pt::BlurredImages::Recipe &placeholderRecipe(Placeholder kind)
{
    static const pt::BlurredImages::Recipe light{
        QStringLiteral("placeholder"), [](const QImage &source, double scale) {
            return blurred(shadedPlaceholder(source, Placeholder::Light), scale);
        }};
    static const pt::BlurredImages::Recipe player{
        QStringLiteral("player placeholder"), [](const QImage &source, double scale) {
            return blurred(shadedPlaceholder(source, Placeholder::Player), scale);
        }};
    // Any kind other than Player gets the light recipe.
    return kind == Placeholder::Player ? player : light;
}

const pt::BlurredImages::Recipe &plainRecipe()
{
    // blurred is used directly, with no colouring step.
    static const pt::BlurredImages::Recipe recipe{QStringLiteral("plain"), &blurred};
    return recipe;
}

QImage blurredArtwork(const QImage &artwork)
{
    // Runs the recipe synchronously at scale 1.0, so the radius is the full 42. A null artwork
    // gives a null image without running it.
    return artwork.isNull() ? QImage() : artworkRecipe().make(artwork, 1.0);
}

QImage blurredPlaceholder(Placeholder kind)
{
    const QImage source = placeholder();
    return source.isNull() ? QImage() : placeholderRecipe(kind).make(source, 1.0);
}

QImage placeholder()
{
    return pt::BundleImages::shared().image(QStringLiteral("essentials_discover_no_image"),
                                            QStringLiteral("png"));
}

QImage placeholderColour(Placeholder kind)
{
    const QImage source = placeholder();
    if (source.isNull())
        return {};
    // The blur spreads the tinted placeholder to its mean, and the blur's tint darkens that.
    const auto colourOf = [&source](Placeholder shade) {
        // Because the blur tints with black, each channel of the tinted placeholder's mean is
        // scaled by 1 minus the blur's tint alpha; the mean's alpha is kept.
        const QColor mean = meanColour(shadedPlaceholder(source, shade));
        const double keep = 1.0 - pt::ImageEffects::kBlurTintAlpha;
        return pt::ImageEffects::solidImage(
            QColor::fromRgbF(float(mean.redF() * keep), float(mean.greenF() * keep),
                             float(mean.blueF() * keep), mean.alphaF()));
    };
    // Both colours are computed on the first call that finds a placeholder and reused on every
    // call after.
    static const QImage light = colourOf(Placeholder::Light);
    static const QImage player = colourOf(Placeholder::Player);
    return kind == Placeholder::Player ? player : light;
}

QSize shownPixels()
{
    const pt::Screen &screen = pt::Screen::main();
    // Example: a 390 by 844 screen at scale 3 gives ceil(844 × 3) = 2532, so the size is 2532 by
    // 2532 pixels.
    const int side =
        int(std::ceil(std::max(screen.size().width(), screen.size().height()) * screen.scale()));
    return QSize(side, side);
}

void showPlaceholder(pt::BlurredBackground &background, pt::BlurredBackground::Show show,
                     Placeholder kind)
{
    // When request answers false, the placeholder's one-colour image is shown in the meantime.
    if (!background.request(placeholder(), shownPixels(), placeholderRecipe(kind), show))
        show(placeholderColour(kind));
}

void showArtwork(pt::BlurredBackground &background, const QImage &artwork,
                 pt::BlurredBackground::Show show)
{
    // Unlike showPlaceholder, the request's answer is not used, so no interim image is shown.
    background.request(artwork, shownPixels(), artworkRecipe(), std::move(show));
}

} // namespace ArtworkBackground
