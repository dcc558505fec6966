#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Core/ImageSource.h"

#include <QImage>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace pt {

namespace detail {
class ImageFetcher;
class ImageLoaderState;
} // namespace detail

namespace ImagePriority {
constexpr int Low = -1; // prefetches
constexpr int Normal = 0;
constexpr int High = 1; // what is on screen now
} // namespace ImagePriority

// Downloads images by URL into a memory cache and a disk cache. Every completion runs once
// on the main thread, unless its load is cancelled first; loads of one URL that overlap
// share one download. Only http and https URLs are loaded, and no answer is read past a
// limit (a few megabytes): a larger one fails as TooLarge. Thread-safe.
//
//     const quint64 id = ImageLoader::shared().load(url, ImagePriority::High,
//         [](const QImage &image, bool fromNetwork, std::optional<Error> error) { ... });
//     ImageLoader::shared().cancel(id); // when the view is reused
class ImageLoader
{
public:
    using Completion = ImageSource::Completion;

    // Errors of domain kErrorDomain; HTTP failures have domain "http" and the status as
    // code, transport failures domain "network" and the transport error as code.
    static constexpr const char *kErrorDomain = "image";
    enum ErrorCode { UnsupportedUrl = 1, NotAnImage = 2, TooLarge = 3 };

    // No picture the screens show needs more; a larger answer is refused before it fills memory.
    static constexpr qint64 kDefaultMaxBodyBytes = 8 * 1024 * 1024;

    // The largest answer read, asked once per download on the loader's thread (so a setting
    // read there takes effect without a restart); empty, or an answer of 0 or less, means
    // kDefaultMaxBodyBytes.
    using BodyLimit = std::function<qint64()>;

    struct Options
    {
        QString diskCacheDirectory;
        qint64 memoryCacheBytes = 64 * 1024 * 1024;
        std::chrono::milliseconds transferTimeout{30000};
        BodyLimit maxBodyBytes;
    };

    explicit ImageLoader(Options options);
    ~ImageLoader();
    ImageLoader(const ImageLoader &) = delete;
    ImageLoader &operator=(const ImageLoader &) = delete;

    // The process-wide loader, caching on disk under AppPaths::home()/Caches/images.
    static ImageLoader &shared();

    // Answers an id for cancel(); ids are never 0.
    quint64 load(const QUrl &url, int priority, Completion done);
    // The completion of the load is not called after this; a download nobody else
    // waits for stops.
    void cancel(quint64 id);

    // The key under which the URL's image is cached: the URL's encoded text.
    static QString cacheKey(const QUrl &url);
    std::optional<QImage> cachedImage(const QUrl &url) const; // memory only
    // Removes the image of the key from the memory and the disk cache.
    void removeImageForKey(const QString &key);
    void removeImage(const QUrl &url) { removeImageForKey(cacheKey(url)); }
    // Frees the memory cache (memory warnings); the disk cache stays.
    void clearMemory();
    QString diskCacheDirectory() const;
    // Replaces the limit of the options (the shared loader is made before the settings load).
    void setMaxBodyBytes(BodyLimit limit);

private:
    std::shared_ptr<detail::ImageLoaderState> m_state;
    std::unique_ptr<QThread> m_thread;
    detail::ImageFetcher *m_fetcher = nullptr; // lives on m_thread, deleted there when it ends
};

// The loader seen through the interface the image views use.
class ImageLoaderSource final : public ImageSource
{
public:
    explicit ImageLoaderSource(ImageLoader &loader) : m_loader(loader) {}
    quint64 load(const QUrl &url, int priority, Completion done) override
    {
        return m_loader.load(url, priority, std::move(done));
    }
    void cancel(quint64 id) override { m_loader.cancel(id); }

private:
    ImageLoader &m_loader;
};

} // namespace pt
