#pragma once

#include "Platform/Core/ImageSource.h"
#include "Platform/Net/ImageLoader/ImageDiskCache.h"
#include "Platform/Net/ImageLoader/ImageMemoryCache.h"

#include <QHash>
#include <QList>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace pt::detail {

// What the loader, its fetch thread and its deliveries on the main thread share. Deliveries
// hold it weakly: once the loader is gone, late results are dropped.
class ImageLoaderState : public std::enable_shared_from_this<ImageLoaderState>
{
public:
    ImageLoaderState(QString diskDirectory, qint64 memoryBytes)
        : memory(memoryBytes), disk(std::move(diskDirectory))
    {
    }

    ImageMemoryCache memory;
    const ImageDiskCache disk;

    quint64 addWaiter(const QString &key, ImageSource::Completion done);
    // Adds the waiter to the job of its key; answers whether it is the job's first waiter
    // (and the job must be started).
    bool joinJob(quint64 id, const QString &key);
    bool hasWaiters(const QString &key) const;
    // Drops the waiter; answers whether its job was left without waiters.
    bool cancel(quint64 id, QString *key);
    // Ends the job of the key: every waiter of it receives the outcome on the main thread.
    void finishJob(const QString &key, const QImage &image, bool fromNetwork,
                   const std::optional<Error> &error);
    // Hands one outcome to one waiter on the main thread, unless it is cancelled first.
    void deliver(quint64 id, const QImage &image, bool fromNetwork, std::optional<Error> error);

    // The largest answer a download may read, in bytes (always positive).
    qint64 maxBodyBytes() const;
    void setMaxBodyBytes(std::function<qint64()> limit);

private:
    struct Waiter
    {
        QString key;
        ImageSource::Completion done;
    };
    ImageSource::Completion takeWaiter(quint64 id);

    mutable std::mutex m_mutex; // guards everything below; callers, fetch and main threads
    quint64 m_lastId = 0;
    std::unordered_map<quint64, Waiter> m_waiters;
    QHash<QString, QList<quint64>> m_jobs; // key -> waiters of the running read or download
    std::function<qint64()> m_maxBodyBytes;
};

} // namespace pt::detail
