#pragma once

#include "Api/ApiTestEnvironment.h"
#include "App/SharedData.h"
#include "DetailSync/DetailTestSupport.h"
#include "Platform/Core/MemoryWarning.h"
#include "Platform/Core/RateLimiter.h"
#include "Platform/Net/ImageLoader/ImageLoader.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Storyboard.h"
#include "Playlists/FakeDownloads.h"
#include "Services/Brand/BrandService.h"
#include "Services/Download/UserConfigService.h"
#include "Services/Playlist/PlaylistCache.h"
#include "Services/Playlist/PlaylistService.h"
#include "Templates/Essentials/View/Discover/EssentialsDiscoverStoryboard.h"
#include "Templates/Essentials/View/Exercise/EssentialsContentStoryboard.h"
#include "Templates/Essentials/View/Guide/EssentialsGuideViewController.h"
#include "Templates/Essentials/View/Unlock/EssentialsUnlockViewController.h"
#include "View/Launch/PulsetideNavigationController.h"
#include "tests/PlatformUI/UiTestSupport.h"

#include <QDir>
#include <QFile>
#include <utility>

namespace essentialsscreens {

// The test's downloads, which also note whether cellular downloads were allowed when each
// download began.
class RecordingDownloads final : public PlaylistDownloads
{
public:
    void beginDownloadingFilesForRequests(const QList<DownloadRequest> &requests) override
    {
        cellularAllowedAtBegin.append(UserConfigService::allowCellularDownloads());
        files.beginDownloadingFilesForRequests(requests);
        if (holdBegun) {
            for (const DownloadRequest &request : requests)
                files.heldDownloads.insert(TrackURL::canonicalText(request.url), false);
        }
    }
    bool isDownloadRequiredForURLs(const QList<QUrl> &urls) override
    {
        return files.isDownloadRequiredForURLs(urls);
    }
    qsizetype downloadCountForURLs(const QList<QUrl> &urls, bool includeFailed) override
    {
        return files.downloadCountForURLs(urls, includeFailed);
    }
    DownloadProgress progressForURLs(const QList<QUrl> &urls) override
    {
        return files.progressForURLs(urls);
    }
    bool downloadFileExistsForURL(const QUrl &url) override
    {
        return files.downloadFileExistsForURL(url);
    }
    QString localPathForURL(const QUrl &url) override { return files.localPathForURL(url); }
    bool autoDownloadMusic() override { return false; }
    DownloadFailures takeUnannouncedFailures(const QList<QUrl> &) override
    {
        return std::exchange(failures, DownloadFailures{});
    }

    // Failures the next question hears of, once.
    DownloadFailures failures;

    // Every file of the playlist present, or none; each held download at the same progress.
    void setAllPresent(const PlaylistPtr &playlist, bool present)
    {
        for (const QUrl &url : PlaylistService::urlsForPlaylist(playlist)) {
            if (present)
                files.presentFiles.insert(TrackURL::canonicalText(url));
            else
                files.presentFiles.remove(TrackURL::canonicalText(url));
        }
    }
    void setProgress(const PlaylistPtr &playlist, qint64 received, qint64 expected)
    {
        for (const QUrl &url : PlaylistService::urlsForPlaylist(playlist)) {
            files.heldDownloads.insert(TrackURL::canonicalText(url), false);
            DownloadProgress one;
            one.receivedFileSizeBytes = received;
            one.expectedFileSizeBytes = expected;
            files.progress.insert(TrackURL::canonicalText(url), one);
        }
    }

    FakeDownloads files;
    QList<bool> cellularAllowedAtBegin;
    // Begun downloads stay under way (the playlist shows as syncing) until the test ends them.
    bool holdBegun = false;
};

inline QString screenshotDir()
{
    const QString dir =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../screenshots"));
    QDir().mkpath(dir);
    return QDir::cleanPath(dir);
}

// The Essentials screens against the in-process fake server: a fresh data home with the
// database, a bundle at the server with the demo brand's images, the real "Essentials"
// storyboard, a phone of 320 by 568 points, and downloads the test controls.
class ScreenFixture
{
public:
    // Once per test process: the player plays into nothing, the server listens.
    static bool startServer(pt::brandserver::BrandServer &server)
    {
        qputenv("PT_AUDIO_SINK", "fakesink sync=true");
        return server.start();
    }

    explicit ScreenFixture(pt::brandserver::BrandServer &server) : m_server(server), m_api(server)
    {
        pt::RateLimiter::shared().resetAll();
        pt::test::resetUi();
        pt::AlertRecorder::clearHistory();
        // The repositories live for the process; a fresh database must not meet old entries.
        pt::MemoryPressure::purgeAll();
        PlaylistCache::shared().clear();
        SharedData::shared().clear();
        copyBundleImages();
        if (!BrandService::shared().theme())
            BrandService::shared().loadTheme();
        pt::ImageSource::setShared(
            std::make_shared<pt::ImageLoaderSource>(pt::ImageLoader::shared()));
        PlaylistDownloads::install(&downloads);
        EssentialsDiscoverStoryboard::registerDiscoverScreens();
        EssentialsContentStoryboard::registerContentScreens();
        server.clearRequests();
        server.clearScripts();
        setCatalogue({});
        server.fixtures().set("playlists", QJsonObject{{"playlists", QJsonArray{}}});
    }

    ~ScreenFixture()
    {
        // Lets the syncs the screens started end against the open database.
        synctest::waitForPasses();
        pt::test::spin(50);
        while (pt::AlertRecorder::tapTopAlert(0)) {
        }
        pt::Application::shared().resetForTests();
        pt::StoryboardRegistry::shared().reset();
        pt::test::spin(0);
        PlaylistDownloads::install(nullptr);
        SharedData::shared().clear();
    }

    QString base() const { return m_server.url(QString()).toString(); }

    void setCatalogue(const QJsonArray &classes)
    {
        m_server.fixtures().set("essentials",
                                QJsonObject{{"classes", classes}, {"archived", QJsonArray{}}});
    }

    // The screen as the only one of the application's navigation controller in a shown window.
    pt::NavigationController *show(std::unique_ptr<pt::ViewController> screen)
    {
        auto *navigation = new PulsetideNavigationController(screen.release());
        pt::Application::shared().setRootViewController(navigation);
        pt::Application::shared().applyScreenSize();
        pt::Application::shared().keyWindow()->show();
        pt::test::spin(0);
        return navigation;
    }

    static QStringList requestPaths(const pt::brandserver::BrandServer &server)
    {
        return detailtest::requestPaths(server);
    }

    RecordingDownloads downloads;

private:
    static void copyBundleImages()
    {
        const QDir source(QDir(pt::test::sourceBundleDir()).filePath(QStringLiteral("images")));
        const QString root = pt::Bundle::main().root();
        QDir(root).mkpath(QStringLiteral("images"));
        for (const QString &name : source.entryList({QStringLiteral("essentials_*")}, QDir::Files))
            QFile::copy(source.filePath(name),
                        QDir(root).filePath(QStringLiteral("images/") + name));
        pt::Bundle::main().setRoot(root);
    }

    pt::brandserver::BrandServer &m_server;
    pt::test::ApiTestEnvironment m_api;
};

} // namespace essentialsscreens
