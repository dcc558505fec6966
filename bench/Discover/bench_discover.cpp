// The discover grid over 1,000, 10,000 and 100,000 stored summaries, in the database as the app
// stores them, shown by the real screen in a 320x568 window:
// - first show: from pushing the screen to the first paint of a grid that holds every tile;
// - a rebuild that changes nothing, and one after a single summary changed (saved off the main
//   thread, as the sync saves), each to the moment the grid has it; for the latter also the
//   main thread's longest stall (wall time of one event it delivered);
// - scrolling the grid of 10,000 tiles from top to bottom a row at a time, one step per event,
//   with the longest stall;
// - the resident memory the grid of 100,000 summaries costs beyond an empty one.
// Repetitions are interleaved; medians, spreads and ratios are printed at the end, then the
// closing line.

#include "EssentialsScreens/EssentialsScreenFixture.h"
#include "Platform/Core/AppPaths.h"
#include "Platform/Core/Dispatch.h"
#include "Platform/Storage/RecordStore.h"
#include "Platform/UI/CollectionView.h"
#include "Services/Storage/StorageService.h"
#include "Templates/Essentials/Services/EssentialsClassSummaryService.h"
#include "Templates/Essentials/View/Discover/EssentialsDiscoverController.h"
#include "bench/Support/BareSummaryTable.h"
#include "bench/Support/Comparison.h"
#include "bench/Support/EventStalls.h"
#include "bench/Support/EventWait.h"

#include <QLoggingCategory>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <map>
#include <sqlite3.h>
#include <unistd.h>

namespace {

using essentialsscreens::ScreenFixture;
using pt::bench::EventStallApplication;
using pt::bench::waitUntil;

// Stored summaries, as the sync leaves them: newest release first is the grid's order.
bool fillStore(const QString &databasePath, int count)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(databasePath.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    {
        pt::bench::BareSummaryInsert insert(db);
        const QDateTime start(QDate(2015, 1, 1), QTime(0, 0), QTimeZone::utc());
        for (int id = 1; ok && id <= count; ++id) {
            const QByteArray date = start.addSecs(60 * qint64(id)).toString(Qt::ISODate).toUtf8();
            ok = insert.insert({QByteArray::number(id), "Class " + QByteArray::number(id), date,
                                "http://127.0.0.1:1/artwork/c" + QByteArray::number(id) + ".png",
                                "11", date, date, date, date});
        }
    }
    ok = sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    sqlite3_close(db);
    return ok;
}

long residentBytes()
{
    malloc_trim(0); // what the allocator keeps but no longer uses is not the grid's
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

struct Fixture
{
    pt::brandserver::BrandServer server;
    std::optional<ScreenFixture> screens;
    std::map<int, std::unique_ptr<QTemporaryDir>> homes; // one stored catalogue per size
    int current = -1;

    Fixture()
    {
        ScreenFixture::startServer(server);
        screens.emplace(server);
    }

    // The store of that many summaries becomes the open one.
    bool useStore(int count)
    {
        if (current == count)
            return true;
        StorageService::close();
        pt::MemoryPressure::purgeAll();
        auto &home = homes[count];
        const bool fresh = !home;
        if (fresh)
            home = std::make_unique<QTemporaryDir>();
        pt::AppPaths::setHome(home->path());
        if (fresh) {
            // The schema as the app makes it, then the rows written bare for speed.
            if (!StorageService().open())
                return false;
            StorageService::close();
            if (!fillStore(StorageService::databasePath(), count))
                return false;
        }
        current = count;
        return StorageService().open();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// The discover screen shown with the current store, once its grid holds every tile and has
// painted; null when it did not get there.
EssentialsDiscoverController *showDiscover(int count)
{
    pt::NavigationController *navigation = fixture().screens->show(
        pt::StoryboardRegistry::shared().instantiateInitialViewController("Essentials"));
    auto *screen = qobject_cast<EssentialsDiscoverController *>(navigation->topViewController());
    if (!screen ||
        !waitUntil([&] { return screen->collectionView()->totalNumberOfItems() == count; }))
        return nullptr;
    pt::Application::shared().keyWindow()->repaint();
    return screen;
}

void closeScreens()
{
    synctest::waitForPasses(); // the screen's syncs end against the open store
    pt::Application::shared().resetForTests();
    pt::test::spin(0);
}

// The screen over that many summaries, shown and done with the syncs of its showing; null
// (and the benchmark skipped) when it cannot be had.
EssentialsDiscoverController *settledScreen(benchmark::State &state, int count)
{
    if (!fixture().useStore(count)) {
        state.SkipWithError("cannot fill the store");
        return nullptr;
    }
    EssentialsDiscoverController *screen = showDiscover(count);
    if (!screen) {
        state.SkipWithError("the grid did not show every tile");
        return nullptr;
    }
    synctest::waitForPasses();
    pt::test::spin(50);
    return screen;
}

// The longest main-thread events of an iteration, the worst of the repetition kept; with
// PT_BENCH_STALLS set, each iteration's longest is printed.
struct WorstStall
{
    double wallMs = 0;
    double withoutRunQueueMs = 0;

    void add(const EventStallApplication::Stalls &stalls)
    {
        wallMs = std::max(wallMs, stalls.wallMs);
        withoutRunQueueMs = std::max(withoutRunQueueMs, stalls.withoutRunQueueMs);
        if (qEnvironmentVariableIsSet("PT_BENCH_STALLS"))
            std::fprintf(stderr, "stall %.1f ms (%.1f ms less the run-queue wait): %s\n",
                         stalls.wallMs, stalls.withoutRunQueueMs, qPrintable(stalls.longestWhat));
    }
    void setCounters(benchmark::State &state) const
    {
        state.counters["stall_ms"] = wallMs;
        state.counters["own_stall_ms"] = withoutRunQueueMs;
    }
};

template <int Count> void BM_FirstShow(benchmark::State &state)
{
    if (!fixture().useStore(Count)) {
        state.SkipWithError("cannot fill the store");
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        EssentialsDiscoverController *screen = showDiscover(Count);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        closeScreens();
        state.ResumeTiming();
        if (!screen)
            state.SkipWithError("the grid did not show every tile");
    }
    state.counters["tiles"] = Count;
}

// Waits for the rebuild the action starts and answers its wall time; the stall counter is the
// main thread's longest event meanwhile.
template <int Count, bool ChangeOne> void BM_Rebuild(benchmark::State &state)
{
    EssentialsDiscoverController *screen = settledScreen(state, Count);
    if (!screen)
        return;
    WorstStall worst;
    int round = 0;
    for (auto _ : state) {
        bool shown = false;
        QMetaObject::Connection done = QObject::connect(
            screen, &EssentialsDiscoverController::tilesShown, [&shown] { shown = true; });
        EventStallApplication::instance()->startMeasuring();
        const auto start = std::chrono::steady_clock::now();
        if (ChangeOne) {
            // A new artwork gives the summary's tile a new identity: one tile goes, one comes.
            const QString identifier = QString::number(Count / 2);
            const QUrl artwork(
                QStringLiteral("http://127.0.0.1:1/artwork/new-%1.png").arg(++round));
            pt::Dispatch::global([identifier, artwork] {
                auto summary =
                    EssentialsClassSummaryService::shared().summaryWithIdentifier(identifier);
                summary->setArtworkURL(artwork);
                summary->save();
            });
        } else {
            screen->populateWithExistingSummaries();
        }
        const bool ok = waitUntil([&shown] { return shown; });
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        QObject::disconnect(done);
        worst.add(EventStallApplication::instance()->stopMeasuring());
        if (!ok)
            state.SkipWithError("the rebuild did not reach the grid");
    }
    worst.setCounters(state);
    closeScreens();
}

void BM_Scroll10k(benchmark::State &state)
{
    constexpr int kCount = 10000;
    EssentialsDiscoverController *screen = settledScreen(state, kCount);
    if (!screen)
        return;
    QScrollBar *bar = screen->collectionView()->verticalScrollBar();
    WorstStall worst;
    for (auto _ : state) {
        bar->setValue(0);
        pt::test::spin(0);
        EventStallApplication::instance()->startMeasuring();
        // One row further every event, and a paint after each: a fast fling, all the way down.
        QTimer step;
        QObject::connect(&step, &QTimer::timeout, [bar] {
            bar->setValue(bar->value() + 150);
            bar->window()->repaint();
        });
        step.start(0);
        const bool ok = waitUntil([bar] { return bar->value() >= bar->maximum(); });
        step.stop();
        worst.add(EventStallApplication::instance()->stopMeasuring());
        if (!ok)
            state.SkipWithError("the scroll did not reach the end");
    }
    worst.setCounters(state);
    closeScreens();
}

// Resident memory of the grid of 100,000 summaries beyond that of an empty grid, per summary.
double bytesPerSummary()
{
    constexpr int kCount = 100000;
    if (!fixture().useStore(0) || !showDiscover(0))
        return -1;
    synctest::waitForPasses();
    pt::test::spin(100);
    const long empty = residentBytes();
    closeScreens();
    if (!fixture().useStore(kCount))
        return -1;
    EssentialsDiscoverController *screen = showDiscover(kCount);
    if (!screen)
        return -1;
    synctest::waitForPasses();
    pt::test::spin(100);
    const long full = residentBytes();
    closeScreens();
    return double(full - empty) / kCount;
}

} // namespace

BENCHMARK_TEMPLATE(BM_FirstShow, 1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK_TEMPLATE(BM_FirstShow, 10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK_TEMPLATE(BM_FirstShow, 100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK_TEMPLATE(BM_Rebuild, 1000, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5);
BENCHMARK_TEMPLATE(BM_Rebuild, 10000, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5);
BENCHMARK_TEMPLATE(BM_Rebuild, 100000, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5);
BENCHMARK_TEMPLATE(BM_Rebuild, 1000, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5);
BENCHMARK_TEMPLATE(BM_Rebuild, 100000, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5);
BENCHMARK(BM_Scroll10k)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    EventStallApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    const double bytes = bytesPerSummary();

    pt::bench::ComparisonReporter reporter;
    pt::bench::runInterleaved(argc, argv, reporter);

    auto medianOf = [&](const std::string &name, const std::string &counter = {}) {
        const pt::bench::Repetitions *runs = reporter.repetitions(name);
        if (!runs)
            return -1.0;
        if (counter.empty())
            return pt::bench::median(runs->seconds);
        const auto it = runs->counters.find(counter);
        return it == runs->counters.end() ? -1.0 : pt::bench::median(it->second);
    };
    auto highestOf = [&](const std::string &name, const std::string &counter) {
        const pt::bench::Repetitions *runs = reporter.repetitions(name);
        const auto it = runs ? runs->counters.find(counter) : decltype(runs->counters.end()){};
        return runs && it != runs->counters.end()
                   ? *std::max_element(it->second.begin(), it->second.end())
                   : -1.0;
    };

    std::printf("\nDiscover grid, medians of the repetitions:\n");
    std::map<int, double> perTile;
    for (const int count : {1000, 10000, 100000}) {
        const std::string show = "BM_FirstShow<" + std::to_string(count) + ">";
        const std::string rebuild = "BM_Rebuild<" + std::to_string(count) + ", false>";
        perTile[count] = medianOf(show) / count;
        std::printf("  %6d summaries: first show %8.1f ms (%.2f us a tile), no-change rebuild "
                    "%7.1f ms\n",
                    count, medianOf(show) * 1e3, perTile[count] * 1e6, medianOf(rebuild) * 1e3);
    }
    for (const int count : {1000, 100000}) {
        const std::string changed = "BM_Rebuild<" + std::to_string(count) + ", true>";
        std::printf("  %6d summaries: one changed summary %7.1f ms, main thread's longest stall "
                    "%.1f ms (highest repetition %.1f ms; %.1f ms less the run-queue wait)\n",
                    count, medianOf(changed) * 1e3, medianOf(changed, "stall_ms"),
                    highestOf(changed, "stall_ms"), medianOf(changed, "own_stall_ms"));
    }
    const double ratio = perTile[100000] / perTile[1000];
    const double changedStall = medianOf("BM_Rebuild<100000, true>", "stall_ms");
    const double scrollStall = medianOf("BM_Scroll10k", "stall_ms");
    std::printf("  per-tile time at 100,000 / at 1,000: %.2f\n", ratio);
    std::printf("  scrolling 10,000 tiles a row per event: longest stall %.1f ms (highest "
                "repetition %.1f ms; %.1f ms less the run-queue wait)\n",
                scrollStall, highestOf("BM_Scroll10k", "stall_ms"),
                medianOf("BM_Scroll10k", "own_stall_ms"));
    std::printf("  resident memory beyond the empty grid: %.0f bytes per stored summary\n", bytes);
    std::printf("discover: per-tile ratio %.2f, changed-one stall %.1f ms, bytes per summary %.0f, "
                "scroll stall %.1f ms\n",
                ratio, changedStall, bytes, scrollStall);
    fixture().screens.reset();
    StorageService::close();
    benchmark::Shutdown();
    return 0;
}
