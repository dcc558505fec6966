#include "Platform/Net/ImageLoader/ImageMemoryCache.h"

#include <algorithm>

namespace pt {

namespace {

// Costs in KiB keep large caches within QCache's cost type on every platform.
qsizetype costOf(const QImage &image)
{
    return std::max<qsizetype>(1, image.sizeInBytes() / 1024);
}

} // namespace

ImageMemoryCache::ImageMemoryCache(qint64 maxBytes)
    : m_images(std::max<qsizetype>(1, qsizetype(maxBytes / 1024)))
{
}

std::optional<QImage> ImageMemoryCache::find(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    if (const QImage *image = m_images.object(key))
        return *image;
    return std::nullopt;
}

void ImageMemoryCache::insert(const QString &key, const QImage &image)
{
    std::lock_guard lock(m_mutex);
    m_images.insert(key, new QImage(image), costOf(image)); // QCache takes ownership
}

void ImageMemoryCache::remove(const QString &key)
{
    std::lock_guard lock(m_mutex);
    m_images.remove(key);
}

void ImageMemoryCache::clear()
{
    std::lock_guard lock(m_mutex);
    m_images.clear();
}

} // namespace pt
