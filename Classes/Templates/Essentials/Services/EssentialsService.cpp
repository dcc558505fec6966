/*
 * Prefetches artwork into the image loader through a task queue kept in a file, with one task per
 * URL named by its fully encoded text. The constructor opens the queue, logs a warning if it could
 * not be opened, enables retries with backoff at the configured interval and installs the handler.
 * fetchArtworkForURLs filters the URLs and enqueues them off the calling thread. The handler, run
 * by the queue, checks the wifi-only setting, then loads the URL at low priority and reports the
 * result from the loader's callback.
 */
#include "Templates/Essentials/Services/EssentialsService.h"

#include "App/SharedData.h"
#include "Platform/Core/AppPaths.h"
#include "Platform/Core/Logging.h"
#include "Platform/Net/ImageLoader/ImageLoader.h"
#include "Services/Config/ConfigService.h"
#include "Templates/Essentials/Services/EssentialsLogging.h"

#include <exception>

namespace {

const QString kUrlKey = QStringLiteral("url");
const QString kPrefetchArtwork = QStringLiteral("sync_prefetch_artwork");
const QString kPrefetchArtworkWifiOnly = QStringLiteral("sync_prefetch_artwork_wifi_only");
const QString kRetryInterval = QStringLiteral("sync_retry_interval_seconds");
// Compared with the reachability read from SharedData; any other value counts as not on wifi.
constexpr int kReachableViaWifi = 1;

// Reads the current config on every call, so a changed setting applies to the next task; with no
// config, the setting counts as absent.
bool hasSetting(const QString &key)
{
    const auto config = ConfigService::shared().config();
    return config && config->hasSetting(key);
}

// With no config or no value, the interval is zero.
std::chrono::milliseconds retryInterval()
{
    const auto config = ConfigService::shared().config();
    const auto seconds = config ? config->secondsSettingForKey(kRetryInterval) : std::nullopt;
    return seconds.value_or(std::chrono::seconds(0));
}

} // namespace

EssentialsService &EssentialsService::shared()
{
    static EssentialsService instance;
    return instance;
}

EssentialsService::EssentialsService() : EssentialsService(Options{}) {}

EssentialsService::EssentialsService(Options options) : m_imageLoader(options.imageLoader)
{
    pt::TaskQueue::Options queueOptions;
    // An empty path falls back to the task-queue file in the Documents folder.
    queueOptions.path = options.queuePath.isEmpty()
                            ? pt::AppPaths::documents() + QLatin1Char('/') + TaskQueueFileName
                            : options.queuePath;
    queueOptions.clock = options.clock;
    queueOptions.minimumPollInterval = options.minimumPollInterval;
    m_artworkFetchQueue = std::make_unique<pt::TaskQueue>(queueOptions);
    // The queue is configured and used even when opening failed; only a warning is logged.
    if (const auto error = m_artworkFetchQueue->openError())
        qCWarning(lcEssentials) << "Artwork queue unavailable:" << error->toString();
    m_artworkFetchQueue->setBackoffAllowed(true);
    // The retry interval is read once, at construction, so a later config change does not reach
    // this queue.
    m_artworkFetchQueue->setInterval(retryInterval());
    m_artworkFetchQueue->setRetryWithBackoffByDefault(true);
    m_artworkFetchQueue->setHandler(fetchArtworkTaskHandler());
}

EssentialsService::~EssentialsService() = default;

bool EssentialsService::prefetchArtworkEnabled()
{
    return hasSetting(kPrefetchArtwork);
}

pt::ImageLoader &EssentialsService::imageLoader() const
{
    // An injected loader, which this class does not own, takes precedence over the shared one.
    return m_imageLoader ? *m_imageLoader : pt::ImageLoader::shared();
}

void EssentialsService::fetchArtworkForURL(const QUrl &url)
{
    fetchArtworkForURLs({url});
}

void EssentialsService::fetchArtworkForURLs(const QList<QUrl> &urls)
{
    QList<pt::TaskRequest> requests;
    requests.reserve(urls.size());
    for (const QUrl &url : urls) {
        if (url.isEmpty())
            continue;
        const QString name = url.toString(QUrl::FullyEncoded);
        // A URL whose task is already queued is skipped, so repeated calls for the same artwork
        // keep one task.
        if (m_artworkFetchQueue->hasTaskNamed(name))
            continue;
        pt::TaskRequest request;
        request.name = name;
        // The URL text travels in userInfo because the handler rebuilds the URL from it.
        request.userInfo = {{kUrlKey, name}};
        requests.append(std::move(request));
    }
    // Nothing is written when every URL was empty or already queued.
    if (!requests.isEmpty())
        m_artworkFetchQueue->enqueueInBackground(requests);
}

void EssentialsService::removeArtworkForURL(const QUrl &url)
{
    if (!url.isEmpty())
        imageLoader().removeImage(url);
}

pt::TaskQueue::Handler EssentialsService::fetchArtworkTaskHandler()
{
    // Captures the loader rather than the service, so the handler never reaches back into this
    // object; an injected loader must outlive the queued tasks.
    pt::ImageLoader *loader = &imageLoader();
    return [loader](const pt::Task &task, pt::TaskCompletion completion) {
        try {
            const int reachability =
                SharedData::shared().value(SharedData::ReachabilityKey).toInt();
            // Off wifi under the wifi-only setting, the task reports Failed, as a failed download
            // does, not Abandoned.
            if (hasSetting(kPrefetchArtworkWifiOnly) && reachability != kReachableViaWifi) {
                completion(pt::TaskResult::Failed);
                return;
            }
            const QString text = task.userInfo.value(kUrlKey).toString();
            if (text.isEmpty()) {
                // A task without URL text cannot be run, so it is abandoned rather than failed.
                completion(pt::TaskResult::Abandoned);
                return;
            }
            // The completion is copied into the callback, which answers on the main thread and so
            // reports through inBackground; a null image counts as a failure even without an
            // error.
            loader->load(QUrl(text), pt::ImagePriority::Low,
                         [completion](const QImage &image, bool, std::optional<pt::Error> error) {
                             // The loader answers on the main thread.
                             completion.inBackground(error || image.isNull()
                                                         ? pt::TaskResult::Failed
                                                         : pt::TaskResult::Done);
                         });
        } catch (const std::exception &exception) {
            // A C++ exception carries no user info; the task's URL stays out of the log.
            pt::SystemLog::write(QStringLiteral("Exception occurred: %1, (null)")
                                     .arg(QString::fromUtf8(exception.what())));
            // An exception thrown before the load starts reports the task Failed.
            completion(pt::TaskResult::Failed);
        }
    };
}
