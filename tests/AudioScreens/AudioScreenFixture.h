#pragma once

#include "Platform/Core/Bundle.h"
#include "Platform/Core/ImageSource.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Storyboard.h"
#include "Services/Audio/AudioService.h"
#include "Services/Brand/BrandService.h"
#include "Services/Playlist/PlaylistCache.h"
#include "Services/Storage/StorageService.h"
#include "Support/TestSupport.h"
#include "View/Audio/AudioDock.h"
#include "View/Audio/AudioDockDelegate.h"
#include "View/Audio/AudioStoryboard.h"
#include "tests/AudioService/FakeAudioEngine.h"
#include "tests/PlatformUI/UiTestSupport.h"

#include <QHash>
#include <QTest>

namespace pt::test {

// An image source that answers only when the test says so.
class ManualImages : public ImageSource
{
public:
    struct Request
    {
        QUrl url;
        int priority = 0;
        Done done;
    };
    QHash<quint64, Request> pending;
    QList<quint64> cancelled;
    quint64 nextId = 1;

    quint64 load(const QUrl &url, int priority, Done done) override
    {
        pending.insert(nextId, {url, priority, std::move(done)});
        return nextId++;
    }
    void cancel(quint64 id) override
    {
        cancelled.append(id);
        pending.remove(id);
    }
    // Answers the latest request for the URL; false when there is none.
    bool answer(const QUrl &url, const QImage &image)
    {
        for (quint64 id = nextId; id-- > 1;) {
            if (pending.contains(id) && pending.value(id).url == url) {
                const Request request = pending.take(id);
                request.done(image, true, std::nullopt);
                return true;
            }
        }
        return false;
    }
};

// A screen that hosts the mini player the way every host does, and records the dock's calls.
class DockHost : public ViewController, public AudioDockDelegate
{
public:
    explicit DockHost(const QString &name = QStringLiteral("host")) { setObjectName(name); }
    void showAudioDock() { AudioDock::showInNavigationController(navigationController(), this); }
    void openAudioPlayer() override
    {
        ++openRequests;
        if (auto player = StoryboardRegistry::shared().instantiateInitialViewController(
                QStringLiteral("Audio")))
            navigationController()->pushViewController(std::move(player), false);
    }
    void playerStateChanged() override
    {
        ++stateChanges;
        showAudioDock();
    }
    int openRequests = 0;
    int stateChanges = 0;

protected:
    void viewWillAppear(bool) override { showAudioDock(); }
};

// The player's screens over a recording engine in a 320 by 568 window: the shared player is
// a service over a FakeAudioEngine, the brand's styles come from the source bundle, the
// "Audio" storyboard is registered and images come from ManualImages.
class AudioScreenFixture
{
public:
    AudioScreenFixture()
    {
        resetUi();
        Bundle::main().setRoot(sourceBundleDir());
        QVERIFY(StorageService().open());
        PlaylistCache::shared().clear(); // records of an earlier test's database
        BrandService::shared().loadConfig();
        BrandService::shared().loadTheme();
        ImageSource::setShared(images);
        auto engine = std::make_unique<FakeAudioEngine>();
        m_engine = engine.get();
        m_service = std::make_unique<AudioService>(std::move(engine));
        AudioService::setSharedForTests(m_service.get());
        AudioStoryboard::registerAudioStoryboard();
    }
    ~AudioScreenFixture()
    {
        Application::shared().resetForTests();
        spin(0); // screens let go are deleted later
        StoryboardRegistry::shared().reset();
        AudioService::setSharedForTests(nullptr);
        m_service.reset();
        ImageSource::setShared(nullptr);
        StorageService::close();
        BrandService::shared().reset();
    }

    NavigationController *show(ViewController *root)
    {
        auto *navigation = new NavigationController(root);
        Application::shared().setRootViewController(navigation);
        Application::shared().applyScreenSize();
        Application::shared().keyWindow()->show();
        navigation->view();
        return navigation;
    }

    // The playlist at the index, as the engine reports it once its pipeline plays.
    void startPlaying(const PlaylistPtr &playlist, quint64 index = 0)
    {
        m_service->playPlaylistAtIndex(playlist, index);
        m_engine->report(AudioEngineState::Playing);
    }

    AudioService &service() { return *m_service; }
    FakeAudioEngine &engine() { return *m_engine; }

    std::shared_ptr<ManualImages> images = std::make_shared<ManualImages>();

private:
    TempHome m_home;
    std::unique_ptr<AudioService> m_service;
    FakeAudioEngine *m_engine = nullptr; // owned by m_service
};

} // namespace pt::test
