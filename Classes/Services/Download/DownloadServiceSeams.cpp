// The process's DownloadService and the seams through which start-up, the life cycle and the
// playlists reach it.

#include "Services/Download/DownloadService.h"

namespace {

// Builds the service on its first call. Start-up's first call comes after the database has
// been opened, which the service needs to load its stored rows.
class LazyLifecycle : public DownloadLifecycle
{
public:
    void didFinishLaunching() override { DownloadService::shared().didFinishLaunching(); }
    void didEnterBackground() override { DownloadService::shared().didEnterBackground(); }
    void didEnterForeground() override { DownloadService::shared().didEnterForeground(); }
    void willTerminateCompletion(std::function<void()> completion) override
    {
        DownloadService::shared().willTerminateCompletion(std::move(completion));
    }
    void terminationWaitExpired() override { DownloadService::shared().terminationWaitExpired(); }
    void handleEventsForBackgroundURLSession(const QString &identifier,
                                             std::function<void()> completionHandler) override
    {
        DownloadService::shared().handleEventsForBackgroundURLSession(identifier,
                                                                      std::move(completionHandler));
    }
};

class LazyPlaylistDownloads : public PlaylistDownloads
{
public:
    void beginDownloadingFilesForRequests(const QList<DownloadRequest> &requests) override
    {
        DownloadService::shared().beginDownloadingFilesForRequests(requests);
    }
    bool isDownloadRequiredForURLs(const QList<QUrl> &urls) override
    {
        return DownloadService::shared().isDownloadRequiredForURLs(urls);
    }
    qsizetype downloadCountForURLs(const QList<QUrl> &urls, bool includeFailed) override
    {
        return DownloadService::shared().downloadCountForURLs(urls, includeFailed);
    }
    DownloadProgress progressForURLs(const QList<QUrl> &urls) override
    {
        return DownloadService::shared().progressForURLs(urls);
    }
    bool downloadFileExistsForURL(const QUrl &url) override
    {
        return DownloadService::shared().downloadFileExistsForURL(url);
    }
    QString localPathForURL(const QUrl &url) override
    {
        return DownloadService::shared().localPathForURL(url);
    }
    bool autoDownloadMusic() override { return DownloadService::shared().autoDownloadMusic(); }
    DownloadFailures takeUnannouncedFailures(const QList<QUrl> &urls) override
    {
        return DownloadService::shared().takeUnannouncedFailures(urls);
    }
};

} // namespace

DownloadService &DownloadService::shared()
{
    // Kept for the whole process and never destroyed: its sessions' threads must not be torn
    // down after the application object is gone.
    static DownloadService *service = new DownloadService();
    return *service;
}

void DownloadService::install()
{
    static LazyLifecycle lifecycle;
    static LazyPlaylistDownloads playlists;
    AppServices::setDownloads(&lifecycle);
    PlaylistDownloads::install(&playlists);
}
