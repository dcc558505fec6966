#pragma once

#include <QCache>
#include <QImage>
#include <QString>
#include <mutex>
#include <optional>

namespace pt {

// Decoded images by cache key, bounded by their size in memory; the least recently used
// go first. Safe to use from any thread.
class ImageMemoryCache
{
public:
    explicit ImageMemoryCache(qint64 maxBytes);

    std::optional<QImage> find(const QString &key) const;
    void insert(const QString &key, const QImage &image);
    void remove(const QString &key);
    void clear();

private:
    mutable std::mutex m_mutex; // guards m_images; callers, the fetch thread, the main thread
    // QCache hands out pointers; lookups copy the (implicitly shared) image under the lock.
    mutable QCache<QString, QImage> m_images;
};

} // namespace pt
