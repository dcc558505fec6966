/*
 * Caches decoded bundle images by file path and requested bound. image() resolves the path through
 * Bundle::main(), so a missing file returns a null image without touching the cache.
 */
#include "Platform/Core/BundleImages.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Core/ImageFileReader.h"

#include <QImageReader>

namespace pt {

BundleImages &BundleImages::shared()
{
    static BundleImages images;
    return images;
}

QImage BundleImages::image(const QString &name, const QString &type, const QSize &maxPixelSize)
{
    const QString path = Bundle::main().pathForResource(name, type);
    if (path.isEmpty())
        return {};
    const QSize size = maxPixelSize.isValid() ? maxPixelSize : QSize();
    // A bound of 64x64 keys as the path, a newline and "64x64", while no bound keys as the bare
    // path, so bounded and unbounded requests are cached apart.
    const QString key =
        size.isValid() ? QStringLiteral("%1\n%2x%3").arg(path).arg(size.width()).arg(size.height())
                       : path;
    std::lock_guard lock(m_mutex);
    const auto found = m_images.constFind(key);
    if (found != m_images.constEnd())
        return *found;
    const QImage decoded = decode(path, size);
    ++m_decodes;
    m_images.insert(key, decoded);
    return decoded;
}

QImage BundleImages::decode(const QString &path, const QSize &maxPixelSize)
{
    QImageReader reader(path);
    preferBuiltInDecoder(reader);
    const QSize natural = reader.size();
    // A 200x100 image bounded by 100x100 decodes at 100x50, while a 50x50 one stays 50x50.
    if (maxPixelSize.isValid() && natural.isValid() &&
        (natural.width() > maxPixelSize.width() || natural.height() > maxPixelSize.height()))
        reader.setScaledSize(natural.scaled(maxPixelSize, Qt::KeepAspectRatio));
    // The reader takes a "@2x" file's scale from its name, as QImage(path) does.
    return reader.read();
}

} // namespace pt
