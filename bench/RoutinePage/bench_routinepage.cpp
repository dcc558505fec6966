// Main-thread time to show a routine page of 200 rows: the node table, whose cells are made,
// rendered and measured on a worker and committed whole, against the same cells made as
// widgets, rendered and measured on the main thread. Both sides show the same rows (the same
// markdown texts, fonts and grid) in a 320x568 table and paint it once; the rows themselves
// are built beforehand, as the page builds them off the main thread in either case.
//
// The time is the main thread's CPU time from asking for the rows to the first paint: the
// node table's wait for its worker blocks in the event loop and costs the main thread nothing.
// Each side runs in repetitions; the medians, their spread and the ratio of the medians are
// printed at the end.

#include "Platform/Core/Bundle.h"
#include "Platform/UI/Nodes/NodeTableView.h"
#include "Platform/UI/Screen.h"
#include "Services/Brand/BrandService.h"
#include "Templates/Essentials/View/Exercise/Cells/EssentialsExerciseCells.h"
#include "Templates/Essentials/View/Exercise/Rows/EssentialsExerciseItemBuilder.h"
#include "bench/RoutinePage/WidgetRows.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <map>

namespace {

constexpr int kRows = 200;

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

// The whole process's CPU, workers included: the work the node table moves off the main
// thread still shows here.
double processCpuSeconds()
{
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

void setProcessCpuCounter(benchmark::State &state, double seconds)
{
    state.counters["process_cpu_ms"] =
        benchmark::Counter(seconds * 1e3, benchmark::Counter::kAvgIterations);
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

// A phone-sized window holding the table, shown, so that painting is real.
template <typename Table> std::unique_ptr<QWidget> windowWith(Table *&table)
{
    auto window = std::make_unique<QWidget>();
    window->resize(320, 568);
    table = new Table(window.get());
    table->setGeometry(0, 0, 320, 568);
    window->show();
    QCoreApplication::processEvents();
    return window;
}

void BM_NodeTablePage(benchmark::State &state)
{
    NodeRowsDataSource dataSource;
    double processCpu = 0;
    for (auto _ : state) {
        pt::NodeTableView *table = nullptr;
        auto window = windowWith(table);
        table->setDataSource(&dataSource);
        QEventLoop committed;
        QObject::connect(table, &pt::NodeTableView::updatesCommitted, &committed,
                         &QEventLoop::quit);
        QTimer::singleShot(10000, &committed, &QEventLoop::quit);

        const double processStart = processCpuSeconds();
        const double start = mainThreadCpuSeconds();
        table->reloadData();
        committed.exec(); // blocks until the worker's rows are committed
        table->grab();
        state.SetIterationTime(mainThreadCpuSeconds() - start);
        processCpu += processCpuSeconds() - processStart;

        if (table->numberOfRows(0) != kRows)
            state.SkipWithError("the node table did not commit its rows");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    setProcessCpuCounter(state, processCpu);
}

void BM_WidgetTablePage(benchmark::State &state)
{
    WidgetRowsDataSource dataSource(rows());
    double processCpu = 0;
    for (auto _ : state) {
        pt::TableView *table = nullptr;
        auto window = windowWith(table);
        table->setDataSource(&dataSource);

        const double processStart = processCpuSeconds();
        const double start = mainThreadCpuSeconds();
        table->reloadData();
        table->grab();
        state.SetIterationTime(mainThreadCpuSeconds() - start);
        processCpu += processCpuSeconds() - processStart;

        if (table->numberOfItems(0) != kRows)
            state.SkipWithError("the widget table did not make its rows");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    setProcessCpuCounter(state, processCpu);
}

BENCHMARK(BM_NodeTablePage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(10);
BENCHMARK(BM_WidgetTablePage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(10);

// Keeps every repetition's time per iteration, to set the two sides beside each other by
// their medians and spread.
class MedianReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred)
                m_seconds[run.run_name.function_name].push_back(run.real_accumulated_time /
                                                                double(run.iterations));
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printComparison() const
    {
        const auto node = summary("BM_NodeTablePage");
        const auto widgets = summary("BM_WidgetTablePage");
        if (!node.valid || !widgets.valid)
            return;
        std::printf("\nMain-thread time to show a %d-row routine page (median, lowest-highest "
                    "of %zu repetitions):\n",
                    kRows, node.count);
        std::printf("  node table     %8.2f ms  (%.2f-%.2f)\n", node.median * 1e3, node.low * 1e3,
                    node.high * 1e3);
        std::printf("  widget cells   %8.2f ms  (%.2f-%.2f)\n", widgets.median * 1e3,
                    widgets.low * 1e3, widgets.high * 1e3);
        std::printf("  ratio node/widgets %.3f (widgets take %.1fx the main thread's time)\n",
                    node.median / widgets.median, widgets.median / node.median);
    }

private:
    struct Summary
    {
        bool valid = false;
        size_t count = 0;
        double median = 0, low = 0, high = 0;
    };
    Summary summary(const std::string &name) const
    {
        const auto it = m_seconds.find(name);
        if (it == m_seconds.end() || it->second.empty())
            return {};
        std::vector<double> values = it->second;
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
        return {true, n, median, values.front(), values.back()};
    }

    std::map<std::string, std::vector<double>> m_seconds;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    pt::Screen::main().setSize(QSizeF(320, 568));
    pt::Bundle::main().setRoot(QStringLiteral(PT_SOURCE_BUNDLE_DIR));
    BrandService::shared().loadConfig();
    // Fonts, the renderer and the worker pool warm before the first measured run.
    for (const pt::RowItem &row : rows().mid(0, 8))
        EssentialsExerciseCells::nodeForRow(row.cellIdentifier, row.data)
            ->measure(QSizeF(320, 1e9));

    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printComparison();
    benchmark::Shutdown();
    return 0;
}
