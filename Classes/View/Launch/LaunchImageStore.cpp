#include "View/Launch/LaunchImageStore.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Core/Dispatch.h"
#include "Platform/Core/ImageFileReader.h"
#include "Platform/Core/PlainPngDecoder.h"
#include "Platform/Core/SmoothReduction.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>

#include <future>
#include <optional>

namespace LaunchImage {

namespace {

QString bundlePath(const QString &name)
{
    const QFileInfo info(name);
    return pt::Bundle::main().pathForResource(info.completeBaseName(), info.suffix());
}

// The launch images are plain PNGs: libpng reads them without Qt's reader, which would first
// look through the image-format plugins. Anything else goes to Qt's reader.
QImage decodeWhole(const QString &path)
{
    if (path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        if (std::optional<QImage> plain = pt::decodePlainPng(path))
            return *std::move(plain);
    }
    QImageReader reader(path);
    pt::preferBuiltInDecoder(reader);
    return reader.read();
}

// The size an image of `natural` size is reduced to so that it just covers `pixels` (it is
// shown aspect-filled).
QSize coveringSize(const QSize &natural, const QSize &pixels)
{
    return natural.scaled(pixels, Qt::KeepAspectRatioByExpanding);
}

// Any thread: only the file, the reader and a painter on an image.
QImage decodeCovering(const QString &path, const QSize &pixels, qreal devicePixelRatio)
{
    if (path.isEmpty())
        return {};
    // Drawn at the size asked for, in points.
    const auto pointSized = [&](QImage image) {
        image.setDevicePixelRatio(devicePixelRatio * qreal(image.width()) / pixels.width());
        return image;
    };
    // A file twice the size shown, the common case, is halved as its rows are read, without a
    // full-size image; the pixels are those of the painter's reduction below.
    if (!pixels.isEmpty() && path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        const auto halvesToCover = [&pixels](const QSize &natural) {
            return coveringSize(natural, pixels) * 2 == natural;
        };
        if (std::optional<QImage> halved = pt::decodePlainPngHalved(path, halvesToCover))
            return pointSized(*std::move(halved));
    }
    const QImage decoded = decodeWhole(path);
    if (decoded.isNull())
        return decoded;
    const QSize natural = decoded.size();
    const QSize covering = coveringSize(natural, pixels);
    if (pixels.isEmpty() || !covering.isValid())
        return decoded.convertToFormat(pt::paintedFormat(decoded));
    // Never larger than the file: a bigger copy would only cost memory.
    if (covering.width() >= natural.width())
        return pointSized(decoded.convertToFormat(pt::paintedFormat(decoded)));
    // Reduced the way the window's painter would reduce it on every paint, so the screen
    // shows the same pixels, drawn once.
    return pointSized(pt::smoothlyReduced(decoded, covering));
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

struct Prefetch
{
    CacheKey key;
    std::future<QImage> image;
};

// The decode prefetch() started and no screen has taken yet. Main thread only.
std::optional<Prefetch> &prefetched()
{
    static std::optional<Prefetch> pending;
    return pending;
}

// A decode nobody took (start-up failed, or the app quit first) is waited for while Qt is
// still whole: left to static destruction, the worker would paint while Qt's own statics go.
void discardUntakenPrefetch()
{
    if (prefetched())
        prefetched()->image.wait();
    prefetched().reset();
}

} // namespace

QSize shownPixels(const Metadata &metadata, bool landscapeSide, qreal devicePixelRatio)
{
    const QSizeF bounds = metadata.bounds.size();
    const qreal shortSide = qMin(bounds.width(), bounds.height());
    const qreal longSide = qMax(bounds.width(), bounds.height());
    const QSizeF shown = landscapeSide ? QSizeF(longSide, shortSide) : QSizeF(shortSide, longSide);
    return (shown * devicePixelRatio).toSize();
}

SharedImage imageCovering(const QString &name, const QSize &pixels, qreal devicePixelRatio)
{
    auto &images = shownImages();
    const CacheKey key{name, pixels, devicePixelRatio};
    if (SharedImage held = images.value(key).lock())
        return held;
    images.removeIf([](const auto &entry) { return entry.value().expired(); });
    std::optional<Prefetch> &pending = prefetched();
    SharedImage image;
    if (pending && pending->key == key) {
        image = std::make_shared<const QImage>(pending->image.get());
        pending.reset();
    } else {
        image = std::make_shared<const QImage>(
            decodeCovering(bundlePath(name), pixels, devicePixelRatio));
    }
    images.insert(key, image);
    return image;
}

void prefetch(const Metadata &metadata, qreal devicePixelRatio)
{
    const bool landscapeSide = metadata.orientation == 3 || metadata.orientation == 4;
    const QString name = imageName(metadata, landscapeSide ? 4 : 1);
    const QSize pixels = shownPixels(metadata, landscapeSide, devicePixelRatio);
    CacheKey key{name, pixels, devicePixelRatio};
    // Start-up asks as early as it can and again in its turn: the decode under way serves both.
    if (prefetched() && prefetched()->key == key)
        return;
    static const bool discardsAtQuit = [] {
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, &discardUntakenPrefetch);
        qAddPostRoutine(&discardUntakenPrefetch);
        return true;
    }();
    Q_UNUSED(discardsAtQuit);
    // On a thread of Qt's global pool: from there Qt's own conversions and smooth scaling run
    // on that thread alone instead of fanning out to more pool threads, which would each be
    // started now and joined when the application quits.
    auto decoded = std::make_shared<std::promise<QImage>>();
    prefetched() = Prefetch{std::move(key), decoded->get_future()};
    pt::Dispatch::global([decoded, path = bundlePath(name), pixels, devicePixelRatio] {
        decoded->set_value(decodeCovering(path, pixels, devicePixelRatio));
    });
}

} // namespace LaunchImage
