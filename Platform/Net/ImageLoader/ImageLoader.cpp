/*
 * Runs the caller's side of image loading. Each load first registers a waiter in the shared state,
 * so every outcome reaches its completion through deliver on the main thread. A load is answered
 * at once when the URL is refused or the memory cache has the image. Otherwise a fetch is posted
 * to the fetcher on the loader's own thread, but only for the first waiter of a key. Cancel drops
 * the waiter and posts dropIfUnwanted when its key has no waiters left. The process-wide instance
 * is made once and destroyed by an application post routine.
 */
#include "Platform/Net/ImageLoader/ImageLoader.h"

#include "Platform/Core/AppPaths.h"
#include "Platform/Net/ImageLoader/ImageFetcher.h"
#include "Platform/Net/ImageLoader/ImageLoaderLog.h"
#include "Platform/Net/ImageLoader/ImageLoaderState.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <mutex>

// Defines lcImage under the name pt.image.
Q_LOGGING_CATEGORY(lcImage, "pt.image")

namespace pt {

namespace {

bool isLoadable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// Kept outside shared() so that the post routine can reset the same pointer that shared() filled.
std::unique_ptr<ImageLoader> &sharedLoader()
{
    static std::unique_ptr<ImageLoader> loader;
    return loader;
}

} // namespace

ImageLoader::ImageLoader(Options options)
    : m_state(std::make_shared<detail::ImageLoaderState>(options.diskCacheDirectory,
                                                         options.memoryCacheBytes)),
      m_thread(std::make_unique<QThread>())
{
    // Naming the thread only labels it for debuggers and logs; nothing looks the thread up by this
    // name.
    m_thread->setObjectName(QStringLiteral("com.pulsetide.ImageLoader"));
    m_state->setMaxBodyBytes(std::move(options.maxBodyBytes));
    // Made without a parent so that it can be moved to another thread; the finished handler below
    // is its only owner.
    m_fetcher = new detail::ImageFetcher(m_state, options.transferTimeout);
    m_fetcher->moveToThread(m_thread.get());
    // finished() is emitted on the ending thread itself: the fetcher and its network
    // manager die on the thread they belong to.
    QObject::connect(
        m_thread.get(), &QThread::finished, m_thread.get(),
        [fetcher = m_fetcher] { delete fetcher; }, Qt::DirectConnection);
    // Started only after the finished handler is connected, so the fetcher is deleted however soon
    // the thread ends.
    m_thread->start();
}

ImageLoader::~ImageLoader()
{
    // wait() returns only after finished() has run, so the fetcher is deleted before the members
    // of this object go. The fetcher also holds its own reference to the state.
    m_thread->quit();
    m_thread->wait();
}

ImageLoader &ImageLoader::shared()
{
    static std::once_flag once;
    // call_once makes the first call build the loader even when several threads race. The options
    // not set here keep their defaults: 64 MiB of memory cache and a 30 s transfer time-out.
    std::call_once(once, [] {
        Options options;
        options.diskCacheDirectory =
            QDir(AppPaths::home()).filePath(QStringLiteral("Caches/images"));
        sharedLoader() = std::make_unique<ImageLoader>(options);
        // Ends the loader's thread while the application object still exists.
        qAddPostRoutine([] { sharedLoader().reset(); });
    });
    return *sharedLoader();
}

QString ImageLoader::cacheKey(const QUrl &url)
{
    return QString::fromUtf8(url.toEncoded());
}

quint64 ImageLoader::load(const QUrl &url, int priority, Completion done)
{
    const QString key = cacheKey(url);
    // The waiter is added before any early return, so even refusals and memory hits are answered
    // on the main thread and can be cancelled. The first id is 1.
    const quint64 id = m_state->addWaiter(key, std::move(done));
    if (!isLoadable(url)) {
        m_state->deliver(id, {}, false,
                         Error{QString::fromLatin1(kErrorDomain), UnsupportedUrl,
                               QStringLiteral("Only http and https images are loaded")});
        return id;
    }
    if (const auto image = m_state->memory.find(key)) {
        m_state->deliver(id, *image, false, std::nullopt);
        return id;
    }
    // Only the first waiter of a key posts a fetch; overlapping loads of the same key wait on that
    // one job.
    if (m_state->joinJob(id, key)) {
        QMetaObject::invokeMethod(
            m_fetcher,
            [fetcher = m_fetcher, key, url, priority] { fetcher->fetch(key, url, priority); },
            Qt::QueuedConnection);
    }
    return id;
}

void ImageLoader::cancel(quint64 id)
{
    QString key;
    // This is false when the id was already delivered or cancelled, or when other waiters still
    // share its key.
    if (!m_state->cancel(id, &key))
        return;
    // This runs later on the fetcher's thread. A new load of the key may have joined in between,
    // so the fetcher checks again before stopping.
    QMetaObject::invokeMethod(
        m_fetcher, [fetcher = m_fetcher, key] { fetcher->dropIfUnwanted(key); },
        Qt::QueuedConnection);
}

std::optional<QImage> ImageLoader::cachedImage(const QUrl &url) const
{
    return m_state->memory.find(cacheKey(url));
}

void ImageLoader::removeImageForKey(const QString &key)
{
    m_state->memory.remove(key);
    m_state->disk.remove(key);
}

void ImageLoader::clearMemory()
{
    m_state->memory.clear();
}

void ImageLoader::setMaxBodyBytes(BodyLimit limit)
{
    m_state->setMaxBodyBytes(std::move(limit));
}

QString ImageLoader::diskCacheDirectory() const
{
    return m_state->disk.directory();
}

} // namespace pt
