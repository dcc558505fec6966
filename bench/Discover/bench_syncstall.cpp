// The main thread's longest event while the real engine and the discover screen run a first
// summary sync of 10,000 classes from the in-process fake server, as a member who skipped
// sign-in meets it: the screen shown in a 320x568 window offscreen, the settings the demo bundle
// ships (artwork and detail prefetch on, pages of 50), so that the artwork and detail queues
// fill and run while the pages come in. Timed from the first frame of the screen to the end of
// its syncs' passes with every tile in the grid. Every event the main thread delivers counts
// (EventStallApplication); the longest is a frame the member could not have had.
//
// The closing line reads "sync stall: longest main-thread event <ms> ms over a 10000-class
// first sync"; the goal is a frame, 16 ms, on a quiet machine.

#include "EssentialsScreens/EssentialsScreenFixture.h"
#include "Platform/UI/CollectionView.h"
#include "Templates/Essentials/Services/EssentialsService.h"
#include "Templates/Essentials/Sync/EssentialsSyncService.h"
#include "Templates/Essentials/View/Discover/EssentialsDiscoverController.h"
#include "bench/Support/EventStalls.h"
#include "tools/brand-server/EssentialsCatalogue.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace {

using essentialsscreens::ScreenFixture;
using pt::bench::EventStallApplication;

constexpr int kClasses = 10000;
constexpr int kTimeoutMs = 20 * 60 * 1000;

// The sync settings of the demo bundle's configuration.
const QJsonObject &shippedSettings()
{
    static const QJsonObject settings{
        {"sync_ratelimit_seconds", 60},  {"sync_allow_initial_mode", false},
        {"sync_initial_blocksize", 50},  {"sync_subsequent_blocksize", 50},
        {"sync_retry_attempts", 3},      {"sync_retry_interval_seconds", 30},
        {"sync_prefetch_details", true}, {"sync_prefetch_artwork", true}};
    return settings;
}

// Rewrites the fixture's bundle configuration with those settings and loads it again.
bool useShippedSettings()
{
    QFile file(QDir(pt::Bundle::main().root()).filePath(QStringLiteral("config.json")));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonObject config = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    config.insert(QStringLiteral("settings"), shippedSettings());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(QJsonDocument(config).toJson());
    file.close();
    ConfigService::shared().reset();
    ConfigService::shared().loadConfig();
    if (const auto brand = BrandService::shared().brand())
        ConfigService::shared().applyBrand(brand->configLayer());
    return EssentialsService::prefetchArtworkEnabled();
}

// Runs the event loop (sleeping while it has nothing to do) until the grid shows every tile.
bool waitForEveryTile(EssentialsDiscoverController *screen)
{
    const auto allShown = [screen] {
        return screen->collectionView()->totalNumberOfItems() == kClasses;
    };
    if (allShown())
        return true;
    QEventLoop loop;
    QObject::connect(screen, &EssentialsDiscoverController::tilesShown, &loop, [&] {
        if (allShown())
            loop.quit();
    });
    QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return allShown();
}

struct Figures
{
    EventStallApplication::Stalls show;
    EventStallApplication::Stalls sync;
    int artworkRequests = 0;
    int detailRequests = 0;
};

Figures &figures()
{
    static Figures f;
    return f;
}

void BM_FirstSyncStall(benchmark::State &state)
{
    pt::brandserver::BrandServer server;
    if (!ScreenFixture::startServer(server)) {
        state.SkipWithError("the fake server did not start");
        return;
    }
    std::optional<ScreenFixture> screens(std::in_place, server);
    server.fixtures().set(QStringLiteral("essentials"),
                          pt::brandserver::EssentialsCatalogue::generate(kClasses));
    if (!useShippedSettings()) {
        state.SkipWithError("cannot write the settings");
        return;
    }
    auto *app = EventStallApplication::instance();
    for (auto _ : state) {
        app->startMeasuring();
        pt::NavigationController *navigation = screens->show(
            pt::StoryboardRegistry::shared().instantiateInitialViewController("Essentials"));
        auto *screen =
            qobject_cast<EssentialsDiscoverController *>(navigation->topViewController());
        pt::Application::shared().keyWindow()->repaint();
        figures().show = app->stopMeasuring();
        if (!screen) {
            state.SkipWithError("the discover screen did not show");
            return;
        }

        app->startMeasuring();
        const auto start = std::chrono::steady_clock::now();
        const bool synced =
            pt::test::waitForSettled(EssentialsSyncService::afterQueuedPasses(), kTimeoutMs) &&
            waitForEveryTile(screen);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        figures().sync = app->stopMeasuring();
        if (!synced)
            state.SkipWithError("the sync did not bring every class to the grid");
    }
    for (const auto &request : server.requests()) {
        if (request.path.startsWith(QLatin1String("/artwork/")))
            ++figures().artworkRequests;
        else if (request.path.startsWith(QLatin1String("/essentials/classes/")) &&
                 !request.path.endsWith(QLatin1String("/archived")))
            ++figures().detailRequests;
    }
    state.counters["stall_ms"] = figures().sync.wallMs;
    state.counters["own_stall_ms"] = figures().sync.withoutRunQueueMs;
    // As the application ends: the task handlers stop before the server and the services they
    // use go away.
    pt::TaskQueue::stopAll();
    screens.reset();
}

BENCHMARK(BM_FirstSyncStall)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(1);

double loadAverage()
{
    double load[1] = {-1};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    EventStallApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    const Figures &f = figures();
    std::printf("\nFirst sync of %d classes on the discover screen (load average %.1f):\n",
                kClasses, loadAverage());
    std::printf("  showing the screen: longest event %.1f ms (%.1f ms less the run-queue wait), "
                "%s\n",
                f.show.wallMs, f.show.withoutRunQueueMs, qPrintable(f.show.longestWhat));
    std::printf("  the sync: longest event %.1f ms (%.1f ms less the run-queue wait), %s\n",
                f.sync.wallMs, f.sync.withoutRunQueueMs, qPrintable(f.sync.longestWhat));
    std::printf("  meanwhile the queues fetched %d artworks and %d class details\n",
                f.artworkRequests, f.detailRequests);
    std::printf("sync stall: longest main-thread event %.1f ms over a %d-class first sync\n",
                f.sync.wallMs, kClasses);
    std::fflush(stdout);
    benchmark::Shutdown();
    pt::DispatchQueue::finishAllWorkers();
    return 0;
}
