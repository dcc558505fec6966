// The decode of the launch image the first screen shows (the bundle's 640x1136 PNG), as start-up
// reads it through libpng directly, against Qt's own PNG reader told the format (the reader the
// other images go through). Each repetition decodes the file once on this thread; the two sides
// are interleaved. Qt's reader also looks through the image-format plugins on its first use in a
// process, which this per-decode comparison leaves out. The last line reads
// "launch image decode: ratio <r> (goal at most 1.00)": libpng's time over Qt's reader's.

#include "Platform/Core/ImageFileReader.h"
#include "Platform/Core/PlainPngDecoder.h"
#include "bench/Support/Comparison.h"

#include <QGuiApplication>
#include <QImageReader>
#include <benchmark/benchmark.h>

namespace {

constexpr const char *kPlainPng = "BM_PlainPngDecoder";
constexpr const char *kQtReader = "BM_QtImageReader";

QString launchImagePath()
{
    return QStringLiteral(PT_SOURCE_BUNDLE_DIR "/images/welcome_320x568-568h@2x.png");
}

void BM_PlainPngDecoder(benchmark::State &state)
{
    const QString path = launchImagePath();
    for (auto _ : state) {
        const std::optional<QImage> image = pt::decodePlainPng(path);
        if (!image) {
            state.SkipWithError("the launch image was not decoded");
            return;
        }
        benchmark::DoNotOptimize(image->constBits());
    }
}

void BM_QtImageReader(benchmark::State &state)
{
    const QString path = launchImagePath();
    // Its plugin look-up is paid here, not in a measured repetition.
    pt::bench::warmUpOnce(kQtReader, [&] { QImageReader(path).read(); });
    for (auto _ : state) {
        QImageReader reader(path);
        pt::preferBuiltInDecoder(reader);
        const QImage image = reader.read();
        if (image.isNull()) {
            state.SkipWithError("the launch image was not decoded");
            return;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

BENCHMARK(BM_PlainPngDecoder)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(15);
BENCHMARK(BM_QtImageReader)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(15);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    pt::bench::ComparisonReporter reporter;
    pt::bench::runInterleaved(argc, argv, reporter);
    const pt::bench::ComparisonReporter::Side plain{"libpng", kPlainPng};
    const pt::bench::ComparisonReporter::Side qt{"Qt reader", kQtReader};
    reporter.printComparison("Decode of the launch image", plain, qt);
    reporter.printRatio("launch image decode", plain, qt, 1.0);
    benchmark::Shutdown();
    return 0;
}
