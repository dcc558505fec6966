// The launch image the first screen shows (the bundle's 640x1136 PNG at the 320x568 pixels it
// is shown at), as start-up makes it: decoded through libpng and halved as its rows are read,
// against the way it made it before, the whole image decoded through libpng and then reduced by
// a painter with smooth pixmap transform. Both give the same bytes. Each repetition makes the
// image once on this thread; the two sides are interleaved. The last line reads
// "launch image decode: ratio <r> (goal at most 1.00)": the halving decode's time over the
// whole decode and painter's.

#include "Platform/Core/PlainPngDecoder.h"
#include "Platform/Core/SmoothReduction.h"
#include "bench/Support/Comparison.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr const char *kHalvedDecode = "BM_HalvedDecode";
constexpr const char *kDecodeThenPainter = "BM_DecodeThenPainter";

QString launchImagePath()
{
    return QStringLiteral(PT_SOURCE_BUNDLE_DIR "/images/welcome_320x568-568h@2x.png");
}

void BM_HalvedDecode(benchmark::State &state)
{
    const QString path = launchImagePath();
    for (auto _ : state) {
        const std::optional<QImage> image =
            pt::decodePlainPngHalved(path, [](const QSize &) { return true; });
        if (!image) {
            state.SkipWithError("the launch image was not decoded");
            return;
        }
        benchmark::DoNotOptimize(image->constBits());
    }
}

void BM_DecodeThenPainter(benchmark::State &state)
{
    const QString path = launchImagePath();
    for (auto _ : state) {
        const std::optional<QImage> whole = pt::decodePlainPng(path);
        if (!whole) {
            state.SkipWithError("the launch image was not decoded");
            return;
        }
        const QImage image = pt::smoothlyReduced(*whole, whole->size() / 2);
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

BENCHMARK(BM_HalvedDecode)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(15);
BENCHMARK(BM_DecodeThenPainter)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(15);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    pt::bench::ComparisonReporter reporter;
    pt::bench::runInterleaved(argc, argv, reporter);
    const pt::bench::ComparisonReporter::Side halved{"halved as read", kHalvedDecode};
    const pt::bench::ComparisonReporter::Side painter{"decode + painter", kDecodeThenPainter};
    reporter.printComparison("The launch image at the size shown", halved, painter);
    reporter.printRatio("launch image decode", halved, painter, 1.0);
    benchmark::Shutdown();
    return 0;
}
