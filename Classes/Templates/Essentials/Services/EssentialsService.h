#pragma once

#include "Platform/Storage/TaskQueue/TaskQueue.h"

#include <QUrl>
#include <chrono>
#include <memory>

namespace pt {
class ImageLoader;
}

// Downloads class and summary artwork ahead into the image loader's caches, through a
// persistent task queue of its own, so prefetches queued in one run are made in a later one.
// One task per URL, named by the URL's text.
class EssentialsService
{
public:
    static inline const QString TaskQueueFileName =
        QStringLiteral("EssentialsService_TaskQueue.sqlite3");

    struct Options
    {
        QString queuePath{};                    // the Documents folder's task-queue file when empty
        pt::ImageLoader *imageLoader = nullptr; // the shared loader when null; not owned
        pt::TaskQueue::Clock clock{};           // the system clock when unset
        std::chrono::milliseconds minimumPollInterval{1000};
    };

    static EssentialsService &shared();
    EssentialsService();
    explicit EssentialsService(Options options);
    ~EssentialsService();
    EssentialsService(const EssentialsService &) = delete;
    EssentialsService &operator=(const EssentialsService &) = delete;

    // Queues the artwork unless a task for its URL is queued already; an empty URL does nothing.
    void fetchArtworkForURL(const QUrl &url);
    // The same for many URLs, as one write to the queue's file made off the calling thread: a
    // page of summaries costs the main thread no wait for the disk.
    void fetchArtworkForURLs(const QList<QUrl> &urls);
    // Removes the image cached under the URL from the loader's caches.
    void removeArtworkForURL(const QUrl &url);
    // The queue's execution block: reports failed on a network other than wifi when the
    // wifi-only setting is present, abandoned without a URL, else the download's outcome.
    pt::TaskQueue::Handler fetchArtworkTaskHandler();

    pt::TaskQueue &artworkFetchQueue() { return *m_artworkFetchQueue; }

    // Whether the settings ask for artwork prefetch: the key's presence, whatever its value.
    static bool prefetchArtworkEnabled();

private:
    pt::ImageLoader &imageLoader() const;

    pt::ImageLoader *m_imageLoader;
    std::unique_ptr<pt::TaskQueue> m_artworkFetchQueue;
};
