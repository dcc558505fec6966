// What the main thread goes through to show a routine page of 200 rows over the pager's blurred
// artwork: the node table, whose cells are made, rendered and measured on a worker and committed
// whole, against the same cells made as widgets, rendered and measured on the main thread. Both
// sides show the same rows (the same markdown texts, fonts and grid) in a 320x568 window over
// the same background, a class artwork of 400x600 pixels (the demo's) darkened and blurred as
// the pager does it; every page brings an artwork of its own, so no page finds its blur made.
//
// Every step runs as an event on the main thread, as in the application: the page's rows are
// asked for, the artwork arrives, the window paints. Per page:
// - the longest single main-thread event (a stall: the budget is 16 ms, a frame), in wall time,
//   and in wall time less the run-queue wait, which on a busy shared machine is other work's;
// - the main thread's CPU time from asking for the rows to the painted page with its
//   background (waiting for a worker blocks in the event loop and costs the main thread nothing).
// The sides' repetitions run interleaved; the medians, their spread, the ratio of the medians
// and the worst page of each side are printed, then the closing line
// "routine page: worst stall <ms> ms over <n> pages" for the node table (wall time).

#include "Platform/Core/Bundle.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Nodes/NodeTableView.h"
#include "Platform/UI/Screen.h"
#include "Services/Brand/BrandService.h"
#include "Templates/Essentials/View/Exercise/Cells/EssentialsExerciseCells.h"
#include "Templates/Essentials/View/Exercise/Rows/EssentialsExerciseItemBuilder.h"
#include "Utility/UI/ArtworkBackground.h"
#include "bench/Support/EventStalls.h"
#include "bench/RoutinePage/WidgetRows.h"
#include "bench/Support/Comparison.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <type_traits>

namespace {

constexpr int kRows = 200;
constexpr int kIterations = 5;
constexpr int kRepetitions = 10;

double cpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double mainThreadCpuSeconds()
{
    return cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

// The whole process's CPU, workers included: the work the node table and the blur move off the
// main thread still shows here.
double processCpuSeconds()
{
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

// A page as the row builder leaves it: a quick note, then template-C exercises in shaded runs
// with dividers between the runs, 200 rows in all.
QList<pt::RowItem> routineRows()
{
    QList<pt::RowItem> rows{EssentialsExerciseItemBuilder::createDividerItem(),
                            EssentialsExerciseItemBuilder::quickNoteItemWithText(
                                QStringLiteral("Keep a *steady* pace and **breathe** out on "
                                               "every effort.")),
                            EssentialsExerciseItemBuilder::createDividerItem()};
    for (int i = 0; rows.size() < kRows; ++i) {
        if (i % 4 == 3) {
            rows << EssentialsExerciseItemBuilder::createDividerItem();
            continue;
        }
        EssentialsExerciseCCellModel model;
        model.shade = i % 2 ? QColor(0xf2, 0xf2, 0xf2) : QColor();
        model.value1 = QStringLiteral("**Exercise %1** with a name long enough to wrap").arg(i);
        model.value2 = QStringLiteral("%1 reps").arg(8 + i % 7);
        model.value3 = QStringLiteral("%1 s").arg(20 + i % 5 * 10);
        model.value4 = QStringLiteral("Keep the *back* straight, %1 kg").arg(10 + i % 9);
        rows << pt::RowItem{QStringLiteral("e%1").arg(i), QString(),
                            EssentialsExerciseCCell::cellIdentifier(), QVariant::fromValue(model)};
    }
    EssentialsExerciseItemBuilder::applyVisibilityToDividers(rows);
    EssentialsExerciseItemBuilder::applyShadeToDividers(rows);
    EssentialsExerciseItemBuilder::applyIdentifiersToDividers(rows);
    return rows;
}

const QList<pt::RowItem> &rows()
{
    static const QList<pt::RowItem> all = routineRows();
    return all;
}

// A class artwork as the image loader hands it over: 400x600 pixels, decoded afresh for every
// page (a new image, so its blur is not found made).
QImage artwork(int page)
{
    QImage image(400, 600, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(page * 37 % 360, 160, 200));
    QPainter painter(&image);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRect(100, 200, 200, 200));
    return image;
}

class NodeRowsDataSource : public pt::NodeTableDataSource
{
public:
    int numberOfRows(pt::NodeTableView *, int) override { return int(rows().size()); }
    pt::NodeBlock nodeBlockForRow(pt::NodeTableView *, const pt::IndexPath &path) override
    {
        const pt::RowItem row = rows().at(path.row);
        return [row] { return EssentialsExerciseCells::nodeForRow(row.cellIdentifier, row.data); };
    }
};

// A phone-sized window with the pager's background behind the table, shown, so that painting
// is real.
template <typename Table> struct PageWindow
{
    PageWindow()
    {
        window.resize(320, 568);
        background = new pt::ImageView(&window);
        background->setGeometry(0, 0, 320, 568);
        background->setImage(ArtworkBackground::placeholderColour());
        table = new Table(&window);
        table->setGeometry(0, 64, 320, 504);
        window.show();
        QCoreApplication::processEvents();
    }

    QWidget window;
    pt::ImageView *background = nullptr;
    Table *table = nullptr;
    pt::BlurredBackground blur{&window};
};

struct PageFigures
{
    double mainCpu = 0;
    double processCpu = 0;
    pt::bench::EventStallApplication::Stalls stalls;
    bool shown = false;
};

// Shows one page: asks for its rows in one event and hands over its artwork in another, as the
// image loader does, runs the event loop until the rows are in and the blurred artwork is
// shown, then paints the window through an event.
template <typename Table> PageFigures showPage(PageWindow<Table> &page, int number)
{
    constexpr bool widgetCells = std::is_same_v<Table, pt::TableView>;
    QEventLoop loop;
    bool rowsIn = false;
    bool artworkIn = false;
    const auto settle = [&] {
        if (rowsIn && artworkIn)
            loop.quit();
    };
    if constexpr (!widgetCells) {
        QObject::connect(page.table, &pt::NodeTableView::updatesCommitted, &loop, [&] {
            rowsIn = true;
            settle();
        });
    }
    const QImage downloaded = artwork(number);

    PageFigures figures;
    const double processStart = processCpuSeconds();
    const double start = mainThreadCpuSeconds();
    pt::bench::EventStallApplication::instance()->startMeasuring();
    QMetaObject::invokeMethod(
        page.table,
        [&] {
            page.table->reloadData();
            // The widget table makes its cells right there.
            if constexpr (widgetCells)
                rowsIn = true;
        },
        Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        page.background,
        [&] {
            ArtworkBackground::showArtwork(page.blur, downloaded, [&](const QImage &blurred) {
                page.background->setImage(blurred);
                artworkIn = true;
                settle();
            });
        },
        Qt::QueuedConnection);
    const QDeadlineTimer deadline(10000);
    while (!(rowsIn && artworkIn) && !deadline.hasExpired()) {
        QTimer::singleShot(deadline.remainingTime(), &loop, &QEventLoop::quit);
        loop.exec();
    }
    QMetaObject::invokeMethod(
        &page.window, [&page] { page.window.repaint(); }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    figures.stalls = pt::bench::EventStallApplication::instance()->stopMeasuring();
    figures.mainCpu = mainThreadCpuSeconds() - start;
    figures.processCpu = processCpuSeconds() - processStart;
    figures.shown = rowsIn && artworkIn;
    return figures;
}

// What one side's pages of one repetition add up to.
struct Repetition
{
    double processCpu = 0;
    pt::bench::EventStallApplication::Stalls worst;

    void add(const PageFigures &page)
    {
        processCpu += page.processCpu;
        worst.wallMs = std::max(worst.wallMs, page.stalls.wallMs);
        worst.withoutRunQueueMs = std::max(worst.withoutRunQueueMs, page.stalls.withoutRunQueueMs);
    }

    void report(benchmark::State &state) const
    {
        state.SetItemsProcessed(state.iterations() * kRows);
        state.counters["process_cpu_ms"] =
            benchmark::Counter(processCpu * 1e3, benchmark::Counter::kAvgIterations);
        state.counters["stall_ms"] = worst.wallMs;
        state.counters["own_stall_ms"] = worst.withoutRunQueueMs;
    }
};

int pageNumber()
{
    static int number = 0;
    return ++number;
}

int rowsShown(pt::NodeTableView &table)
{
    return table.numberOfRows(0);
}

int rowsShown(pt::TableView &table)
{
    return table.numberOfItems(0);
}

template <typename Table, typename DataSource>
void showPages(benchmark::State &state, DataSource &dataSource)
{
    Repetition repetition;
    for (auto _ : state) {
        PageWindow<Table> page;
        page.table->setDataSource(&dataSource);
        const PageFigures figures = showPage(page, pageNumber());
        state.SetIterationTime(figures.mainCpu);
        repetition.add(figures);
        if (!figures.shown || rowsShown(*page.table) != kRows)
            state.SkipWithError("the page did not show its rows and artwork");
    }
    repetition.report(state);
}

void BM_NodeTablePage(benchmark::State &state)
{
    NodeRowsDataSource dataSource;
    showPages<pt::NodeTableView>(state, dataSource);
}

void BM_WidgetTablePage(benchmark::State &state)
{
    WidgetRowsDataSource dataSource(rows());
    showPages<pt::TableView>(state, dataSource);
}

BENCHMARK(BM_NodeTablePage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kIterations)
    ->Repetitions(kRepetitions);
BENCHMARK(BM_WidgetTablePage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kIterations)
    ->Repetitions(kRepetitions);

// The worst page of a side: the largest of its repetitions' worst stalls.
double worstOf(const pt::bench::ComparisonReporter &reporter, const std::string &benchmark,
               const std::string &counter, size_t *pages)
{
    size_t repetitions = 0;
    const double worst = reporter.largest(benchmark, counter, &repetitions);
    *pages = repetitions * kIterations;
    return worst;
}

} // namespace

int main(int argc, char **argv)
{
    pt::bench::EventStallApplication app(argc, argv);
    pt::Screen::main().setSize(QSizeF(320, 568));
    pt::Bundle::main().setRoot(QStringLiteral(PT_SOURCE_BUNDLE_DIR));
    BrandService::shared().loadConfig();
    // Fonts, the renderer and the worker pool warm before the first measured run.
    for (const pt::RowItem &row : rows().mid(0, 8))
        EssentialsExerciseCells::nodeForRow(row.cellIdentifier, row.data)
            ->measure(QSizeF(320, 1e9));

    pt::bench::ComparisonReporter reporter;
    pt::bench::runInterleaved(argc, argv, reporter);
    const std::vector<pt::bench::ComparisonReporter::Side> sides{
        {"node table", "BM_NodeTablePage"}, {"widget cells", "BM_WidgetTablePage"}};
    reporter.printComparison(
        "Main-thread CPU time to show a 200-row routine page over its blurred artwork", sides[0],
        sides[1]);
    reporter.printCounters("Per page", sides, {"process_cpu_ms", "stall_ms", "own_stall_ms"});
    std::printf("\nLongest main-thread event of any page (wall; then less the run-queue wait "
                "while other work had the processors; load average %.1f):\n",
                pt::bench::loadAverage());
    for (const auto &side : sides) {
        size_t pages = 0;
        const double wall = worstOf(reporter, side.benchmark, "stall_ms", &pages);
        const double own = worstOf(reporter, side.benchmark, "own_stall_ms", &pages);
        if (wall >= 0)
            std::printf("  %-14s %7.1f ms   (%.1f ms without the run-queue wait) over %zu pages\n",
                        side.label.c_str(), wall, own, pages);
    }
    size_t pages = 0;
    const double worst = worstOf(reporter, sides[0].benchmark, "stall_ms", &pages);
    if (worst >= 0)
        std::printf("routine page: worst stall %.1f ms over %zu pages\n", worst, pages);
    benchmark::Shutdown();
    return 0;
}
