// A hostile content body, 10 KB of markup: 200 one-cell tables whose cell spans 999999 columns
// (the cleaner cuts each span to its table's one column). It is shown in a 320x568 window
// - on the guide screen's page, whose body is made and laid out on a worker and handed over
//   whole (the way of guide and unlock bodies, which come from the server);
// - on the settings content screen, whose text browser lays its document out on the main
//   thread (the way of the bundle's "privacy" and "terms" pages).
// Every step runs as an event on the main thread, as in the application: the screen is asked
// for, the body is laid out to its end, the window paints. Per page, the longest single
// main-thread event (a stall: the budget is 16 ms, a frame), in wall time and less the run-queue
// wait, which on a busy shared machine is other work's. The closing line reads
// "content body: worst stall <ms> ms" for the guide page (wall time).

#include "Platform/Core/Bundle.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"
#include "Services/Brand/BrandService.h"
#include "Templates/Essentials/View/Guide/EssentialsMediaPageView.h"
#include "Utility/UI/HtmlPageTemplate.h"
#include "View/Settings/SettingsContentController.h"
#include "bench/Support/Comparison.h"
#include "bench/Support/EventStalls.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTextBrowser>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr int kIterations = 3;
constexpr int kRepetitions = 8;
constexpr const char *kGuidePage = "BM_GuidePage";
constexpr const char *kSettingsPage = "BM_SettingsPage";

QString hostileBody()
{
    QString body;
    for (int i = 0; i < 200; ++i)
        body += QStringLiteral("<table><tr><td colspan=\"999999\">x</td></tr></table>");
    return body;
}

struct PageFigures
{
    pt::bench::EventStallApplication::Stalls stalls;
    bool shown = false;
};

// Runs the event loop until `done` holds, checked after every event `check` is emitted for.
template <typename Sender, typename Signal, typename Done>
bool runUntil(Sender *sender, Signal check, Done done)
{
    QEventLoop loop;
    QObject::connect(sender, check, &loop, [&] {
        if (done())
            loop.quit();
    });
    const QDeadlineTimer deadline(60000);
    while (!done() && !deadline.hasExpired()) {
        QTimer::singleShot(deadline.remainingTime(), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// Paints the window through an event and ends the measurement.
void paintAndStop(QWidget &window, PageFigures &figures)
{
    QMetaObject::invokeMethod(&window, [&window] { window.repaint(); }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    figures.stalls = pt::bench::EventStallApplication::instance()->stopMeasuring();
}

PageFigures showGuidePage(const QString &body)
{
    QWidget window;
    window.resize(320, 568);
    auto *page = new EssentialsMediaPageView(&window);
    page->setFrame(QRectF(0, 0, 320, 568));
    window.show();
    QCoreApplication::processEvents();

    PageFigures figures;
    pt::bench::EventStallApplication::instance()->startMeasuring();
    QMetaObject::invokeMethod(
        page,
        [page, body] {
            page->body()->setDocumentBuild(
                HtmlPageTemplate::documentBuild(body, QStringLiteral("guide bench")));
            page->setNeedsLayout();
        },
        Qt::QueuedConnection);
    // Laid out to its end on the worker, and the page has made room for all of it.
    pt::Label *label = page->body();
    figures.shown = runUntil(page, &pt::View::didLayoutSubviews, [label] {
        const QTextDocument *document = label->document();
        return document && label->frame().height() == std::ceil(document->size().height());
    });
    paintAndStop(window, figures);
    return figures;
}

PageFigures showSettingsPage(const QString &body)
{
    QWidget window;
    window.resize(320, 568);
    window.show();
    QCoreApplication::processEvents();

    PageFigures figures;
    std::unique_ptr<SettingsContentController> controller;
    bool laidOut = false;
    pt::bench::EventStallApplication::instance()->startMeasuring();
    QMetaObject::invokeMethod(
        &window,
        [&] {
            controller = std::make_unique<SettingsContentController>(QStringLiteral("Privacy"),
                                                                     body);
            QWidget *view = controller->view();
            view->setParent(&window);
            view->setGeometry(0, 0, 320, 568);
            view->show();
        },
        Qt::QueuedConnection);
    // The browser lays its document out in steps of its own; its end is asked for in an event.
    QMetaObject::invokeMethod(
        &window,
        [&] {
            if (controller && controller->webView())
                laidOut = controller->webView()->document()->size().height() > 0;
        },
        Qt::QueuedConnection);
    QCoreApplication::processEvents();
    figures.shown = laidOut;
    paintAndStop(window, figures);
    controller.reset();
    return figures;
}

template <typename Show> void showPages(benchmark::State &state, Show show)
{
    const QString body = hostileBody();
    double worstWall = 0;
    double worstOwn = 0;
    for (auto _ : state) {
        const PageFigures figures = show(body);
        state.SetIterationTime(figures.stalls.wallMs / 1e3);
        worstWall = std::max(worstWall, figures.stalls.wallMs);
        worstOwn = std::max(worstOwn, figures.stalls.withoutRunQueueMs);
        if (!figures.shown)
            state.SkipWithError("the page did not show its body");
    }
    state.counters["stall_ms"] = worstWall;
    state.counters["own_stall_ms"] = worstOwn;
}

void BM_GuidePage(benchmark::State &state)
{
    showPages(state, showGuidePage);
}

void BM_SettingsPage(benchmark::State &state)
{
    showPages(state, showSettingsPage);
}

BENCHMARK(BM_GuidePage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kIterations)
    ->Repetitions(kRepetitions);
BENCHMARK(BM_SettingsPage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kIterations)
    ->Repetitions(kRepetitions);

} // namespace

int main(int argc, char **argv)
{
    pt::bench::EventStallApplication app(argc, argv);
    pt::Screen::main().setSize(QSizeF(320, 568));
    pt::Bundle::main().setRoot(QStringLiteral(PT_SOURCE_BUNDLE_DIR));
    BrandService::shared().loadConfig();
    // The HTML module, fonts and the worker pool warm before the first measured page.
    (void)HtmlPageTemplate::document(QStringLiteral("<p>warm</p>"));

    pt::bench::ComparisonReporter reporter;
    pt::bench::runInterleaved(argc, argv, reporter);
    const std::vector<pt::bench::ComparisonReporter::Side> sides{
        {"guide page", kGuidePage}, {"settings page", kSettingsPage}};
    reporter.printCounters("Longest main-thread event per repetition", sides,
                           {"stall_ms", "own_stall_ms"});
    std::printf("\nLongest main-thread event of any page (wall; then less the run-queue wait "
                "while other work had the processors; load average %.1f):\n",
                pt::bench::loadAverage());
    for (const auto &side : sides) {
        const double wall = reporter.largest(side.benchmark, "stall_ms");
        const double own = reporter.largest(side.benchmark, "own_stall_ms");
        if (wall >= 0)
            std::printf("  %-14s %7.1f ms   (%.1f ms without the run-queue wait) over %d pages\n",
                        side.label.c_str(), wall, own, kIterations * kRepetitions);
    }
    const double worst = reporter.largest(kGuidePage, "stall_ms");
    if (worst >= 0)
        std::printf("content body: worst stall %.1f ms\n", worst);
    benchmark::Shutdown();
    return 0;
}
