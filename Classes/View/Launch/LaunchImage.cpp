/*
 * Reads the launch screen's bounds, scale and orientation, either as start-up saved them in
 * SharedData or from the main screen now, and turns them into the bundle name "welcome_<size>.png"
 * of the launch image. Backgrounds keeps two aspect-filled image views under everything else in
 * the parent, with portrait lowest. setImages records the metadata and decodes only the side the
 * launch orientation shows, through imageCovering, so another screen asking with the same name,
 * pixels and ratio gets the same image. setOpacityForOrientation decodes the incoming side when it
 * is first needed and swaps the alphas, and fill must be given the view's bounds on every layout.
 */
#include "View/Launch/LaunchImage.h"

#include "App/SharedData.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/ImageFileReader.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Screen.h"
#include "Utility/UI/InterfaceOrientation.h"
#include "Utility/UI/Legacy.h"
#include "View/Launch/LaunchImageStore.h"

#include <QFileInfo>
#include <QImageReader>

namespace LaunchImage {

namespace {

// Orientations 1 and 2 count as portrait and 3 and 4 as landscape; 0 or any other value belongs to
// neither side.
bool isPortraitSide(int orientation)
{
    return orientation == 1 || orientation == 2;
}

bool isLandscapeSide(int orientation)
{
    return orientation == 3 || orientation == 4;
}

} // namespace

// Each value falls back to its default conversion (an empty rect, 0) when SharedData holds no such
// key.
Metadata Metadata::fromSharedData()
{
    const SharedData &shared = SharedData::shared();
    Metadata metadata;
    metadata.bounds = shared.value(SharedData::LaunchBoundsKey).toRectF();
    // Stored as a 32-bit float on the device; read it back the same way.
    metadata.scale = double(shared.value(SharedData::LaunchScaleKey).toFloat());
    metadata.orientation = shared.value(SharedData::LaunchOrientationKey).toInt();
    return metadata;
}

Metadata Metadata::ofMainScreen()
{
    Metadata metadata;
    metadata.bounds = Legacy::boundsRotatedWithStatusBar();
    // Passed through float so the value matches the one fromSharedData reads back.
    metadata.scale = double(float(pt::Screen::main().scale()));
    metadata.orientation = int(StatusBar::orientation());
    return metadata;
}

QString sizeStringForBoundsScaleFromOrientationToOrientation(const QRectF &bounds, double scale,
                                                             int fromOrientation,
                                                             int toOrientation)
{
    // Sizes are swapped only when both orientations are known and the target lies on the other
    // side. From 1 to 4 with bounds 320x568 this gives "568x320". From 0, or from a value on
    // neither side, the bounds keep their stored order.
    const bool bothKnown = fromOrientation != 0 && toOrientation != 0;
    const bool otherSide = (isPortraitSide(fromOrientation) && !isPortraitSide(toOrientation)) ||
                           (isLandscapeSide(fromOrientation) && !isLandscapeSide(toOrientation));
    const bool swap = bothKnown && otherSide;
    const double first = swap ? bounds.height() : bounds.width();
    const double second = swap ? bounds.width() : bounds.height();

    QString text = QString::asprintf("%.0fx%.0f", first, second);
    // The tall-phone suffixes test the unswapped bounds, so both sides get them: bounds 320x568,
    // scale 2, from 1 to 1 gives "320x568-568h@2x".
    if (bounds.width() == 568 || bounds.height() == 568)
        text += QStringLiteral("-568h");
    // The 375-point phones' images carry the suffix of their pixel width.
    if (bounds.width() == 375 || bounds.height() == 375)
        text += QStringLiteral("-750h");
    // Scale 1 or below adds no density part.
    if (scale > 1)
        text += QString::asprintf("@%.0fx", scale);
    return text;
}

QString imageName(const Metadata &metadata, int toOrientation)
{
    return QStringLiteral("welcome_%1.png")
        .arg(sizeStringForBoundsScaleFromOrientationToOrientation(
            metadata.bounds, metadata.scale, metadata.orientation, toOrientation));
}

QImage imageNamed(const QString &name)
{
    const QFileInfo info(name);
    const QString path =
        pt::Bundle::main().pathForResource(info.completeBaseName(), info.suffix());
    // A missing resource gives a null QImage instead of a reader error.
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    pt::preferBuiltInDecoder(reader);
    return reader.read();
}

Backgrounds Backgrounds::createIn(pt::View *parent)
{
    Backgrounds backgrounds;
    backgrounds.portrait = new pt::ImageView(parent);
    backgrounds.portrait->setObjectName(QStringLiteral("backgroundPortrait"));
    backgrounds.landscape = new pt::ImageView(parent);
    backgrounds.landscape->setObjectName(QStringLiteral("backgroundLandscape"));
    // Each view goes below its siblings, and portrait is lowered once more afterwards so it ends
    // under landscape.
    for (pt::ImageView *view : {backgrounds.portrait, backgrounds.landscape}) {
        view->setContentMode(pt::ImageView::ContentMode::AspectFill);
        view->setClipsToBounds(true);
        view->lower();
    }
    backgrounds.portrait->lower();
    return backgrounds;
}

void Backgrounds::setImages(const Metadata &metadata)
{
    m_metadata = metadata;
    m_named = true;
    // Dropping this screen's holds lets the shared store's weak entries expire unless another
    // screen still holds them.
    m_portraitImage.reset();
    m_landscapeImage.reset();
    const int orientation = metadata.orientation;
    // Orientation 0 falls to portrait, the same as in setOpacityForOrientation.
    if (orientation >= 0 && orientation <= 2) {
        ensureImage(false);
    } else if (isLandscapeSide(orientation)) {
        ensureImage(true);
    } else {
        // No side is chosen for such a value: both views stay as they are, both set.
        ensureImage(false);
        ensureImage(true);
    }
}

void Backgrounds::ensureImage(bool landscapeSide)
{
    std::shared_ptr<const QImage> &held = landscapeSide ? m_landscapeImage : m_portraitImage;
    pt::ImageView *view = landscapeSide ? landscape : portrait;
    // Nothing is decoded before setImages has named the images, twice for one side, or for a view
    // that was never created.
    if (!m_named || held || !view)
        return;
    // Launch screens fill the screen: the image is shown at the launch bounds, turned to its
    // side.
    const qreal ratio = view->devicePixelRatioF();
    // Target 4 or 1 selects the landscape or portrait name, and shownPixels turns the launch
    // bounds to that side at the view's pixel ratio.
    held = imageCovering(imageName(m_metadata, landscapeSide ? 4 : 1),
                         shownPixels(m_metadata, landscapeSide, ratio), ratio);
    view->setImage(*held);
}

void Backgrounds::fill(const QRectF &bounds) const
{
    // Both views share one frame; only their alphas decide which one is seen.
    portrait->setFrame(bounds);
    landscape->setFrame(bounds);
}

void Backgrounds::setOpacityForOrientation(int orientation)
{
    if (orientation >= 0 && orientation <= 2) {
        ensureImage(false);
        portrait->setAlpha(1);
        landscape->setAlpha(0);
    } else if (isLandscapeSide(orientation)) {
        ensureImage(true);
        portrait->setAlpha(0);
        landscape->setAlpha(1);
    }
}

} // namespace LaunchImage
