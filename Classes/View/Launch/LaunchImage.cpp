#include "View/Launch/LaunchImage.h"

#include "App/SharedData.h"
#include "Platform/Core/Bundle.h"
#include "Platform/UI/ImageView.h"

#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>

namespace LaunchImage {

namespace {

bool isPortraitSide(int orientation)
{
    return orientation == 1 || orientation == 2;
}

bool isLandscapeSide(int orientation)
{
    return orientation == 3 || orientation == 4;
}

QString bundlePath(const QString &name)
{
    const QFileInfo info(name);
    return pt::Bundle::main().pathForResource(info.completeBaseName(), info.suffix());
}

} // namespace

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

QString sizeStringForBoundsScaleFromOrientationToOrientation(const QRectF &bounds, double scale,
                                                             int fromOrientation,
                                                             int toOrientation)
{
    const bool bothKnown = fromOrientation != 0 && toOrientation != 0;
    const bool otherSide = (isPortraitSide(fromOrientation) && !isPortraitSide(toOrientation)) ||
                           (isLandscapeSide(fromOrientation) && !isLandscapeSide(toOrientation));
    const bool swap = bothKnown && otherSide;
    const double first = swap ? bounds.height() : bounds.width();
    const double second = swap ? bounds.width() : bounds.height();

    QString text = QString::asprintf("%.0fx%.0f", first, second);
    if (bounds.width() == 568 || bounds.height() == 568)
        text += QStringLiteral("-568h");
    // The 375-point phones' images carry the suffix of their pixel width.
    if (bounds.width() == 375 || bounds.height() == 375)
        text += QStringLiteral("-750h");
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
    const QString path = bundlePath(name);
    return path.isEmpty() ? QImage() : QImage(path);
}

namespace {

QImage decodeCovering(const QString &path, const QSize &pixels, qreal devicePixelRatio)
{
    QImageReader reader(path);
    const QSize natural = reader.size();
    const QImage decoded = reader.read();
    if (decoded.isNull())
        return decoded;
    // In the format the window paints, so that no paint converts it again.
    const QImage::Format format =
        decoded.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const QSize covering = natural.scaled(pixels, Qt::KeepAspectRatioByExpanding);
    // Never larger than the file: a bigger copy would only cost memory.
    if (pixels.isEmpty() || !covering.isValid() || covering.width() >= natural.width())
        return decoded.convertToFormat(format);
    // Reduced the way the window's painter would reduce it on every paint, so the screen
    // shows the same pixels, drawn once.
    QImage image(covering, format);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(covering)), decoded);
    painter.end();
    // Drawn at the size asked for, in points.
    image.setDevicePixelRatio(devicePixelRatio * qreal(covering.width()) / pixels.width());
    return image;
}

struct CacheKey
{
    QString name;
    QSize pixels;
    qreal devicePixelRatio;
    bool operator==(const CacheKey &other) const = default;
};

size_t qHash(const CacheKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.name, key.pixels.width(), key.pixels.height(),
                      key.devicePixelRatio);
}

// The images the launch screens hold now; an entry goes with the last screen showing it.
// Main thread only.
QHash<CacheKey, std::weak_ptr<const QImage>> &shownImages()
{
    static QHash<CacheKey, std::weak_ptr<const QImage>> images;
    return images;
}

} // namespace

SharedImage imageCovering(const QString &name, const QSize &pixels, qreal devicePixelRatio)
{
    auto &images = shownImages();
    const CacheKey key{name, pixels, devicePixelRatio};
    if (SharedImage held = images.value(key).lock())
        return held;
    images.removeIf([](const auto &entry) { return entry.value().expired(); });
    const QString path = bundlePath(name);
    auto image = std::make_shared<const QImage>(
        path.isEmpty() ? QImage() : decodeCovering(path, pixels, devicePixelRatio));
    images.insert(key, image);
    return image;
}

Backgrounds Backgrounds::createIn(pt::View *parent)
{
    Backgrounds backgrounds;
    backgrounds.portrait = new pt::ImageView(parent);
    backgrounds.portrait->setObjectName(QStringLiteral("backgroundPortrait"));
    backgrounds.landscape = new pt::ImageView(parent);
    backgrounds.landscape->setObjectName(QStringLiteral("backgroundLandscape"));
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
    m_portraitImage.reset();
    m_landscapeImage.reset();
    const int orientation = metadata.orientation;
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
    SharedImage &held = landscapeSide ? m_landscapeImage : m_portraitImage;
    pt::ImageView *view = landscapeSide ? landscape : portrait;
    if (!m_named || held || !view)
        return;
    // Launch screens fill the screen: the image is shown at the launch bounds, turned to its
    // side.
    const QSizeF bounds = m_metadata.bounds.size();
    const qreal shortSide = qMin(bounds.width(), bounds.height());
    const qreal longSide = qMax(bounds.width(), bounds.height());
    const QSizeF shown = landscapeSide ? QSizeF(longSide, shortSide) : QSizeF(shortSide, longSide);
    const qreal ratio = view->devicePixelRatioF();
    held = imageCovering(imageName(m_metadata, landscapeSide ? 4 : 1),
                         (shown * ratio).toSize(), ratio);
    view->setImage(*held);
}

void Backgrounds::fill(const QRectF &bounds) const
{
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
