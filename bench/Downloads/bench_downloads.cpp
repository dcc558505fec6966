// Four 20 MB files downloaded in parallel from the loopback media server: our URL session
// against curl fetching the same files in parallel. Both sides do the same work: the session
// syncs each finished body to disk before it hands it over, so curl's files are synced too
// before its side counts as done. Each side is warmed up once (the server's first answers and
// the page cache) and repeated; the end prints medians, spread and ratio.

#include "Platform/Core/AppPaths.h"
#include "Platform/Core/DurableFiles.h"
#include "Platform/Net/UrlSession/NetworkMonitor.h"
#include "Platform/Net/UrlSession/UrlSession.h"
#include "bench/Support/Comparison.h"
#include "tools/brand-server/BrandServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <mutex>

using namespace pt;

namespace {

constexpr int kFiles = 4;
constexpr qint64 kFileSize = 20 * 1024 * 1024;

struct Fixture
{
    QTemporaryDir home;
    QTemporaryDir media;
    std::unique_ptr<brandserver::BrandServer> server;
    FakeNetworkMonitor monitor{NetworkMonitor::Medium::Wifi};

    Fixture()
    {
        AppPaths::setHome(home.path());
        QByteArray chunk(1024 * 1024, Qt::Uninitialized);
        for (int i = 0; i < kFiles; ++i) {
            QFile file(QDir(media.path()).filePath(QStringLiteral("f%1.bin").arg(i)));
            file.open(QIODevice::WriteOnly);
            for (qint64 written = 0; written < kFileSize; written += chunk.size()) {
                QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(chunk.data()),
                                                      chunk.size() / 4);
                file.write(chunk);
            }
        }
        server = std::make_unique<brandserver::BrandServer>(
            brandserver::BrandServerOptions{.fixturesDir = {}, .mediaDir = media.path()});
        server->start();
    }
    QUrl url(int i) const { return server->url(QStringLiteral("/media/f%1.bin").arg(i)); }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Counts completions and drops the bodies.
class CountingDelegate : public UrlSessionDelegate
{
public:
    void didFinishDownloadingToFile(UrlSession &, const UrlSessionTaskPtr &,
                                    const QString &location) override
    {
        QFile::remove(location);
    }
    void didCompleteWithError(UrlSession &, const UrlSessionTaskPtr &,
                              const std::optional<Error> &error) override
    {
        std::lock_guard lock(mutex);
        ++completed;
        failed = failed || error.has_value();
        done.notify_all();
    }
    void waitFor(int count)
    {
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return completed >= count; });
    }

    std::mutex mutex; // guards the counters; delegate queue and the benchmark thread
    std::condition_variable done;
    int completed = 0;
    bool failed = false;
};

void BM_UrlSessionParallel(benchmark::State &state)
{
    Fixture &f = fixture();
    CountingDelegate delegate;
    auto configuration = UrlSessionConfiguration::defaultSessionConfiguration();
    configuration.networkMonitor = &f.monitor;
    auto session = UrlSession::create(configuration, &delegate);
    int expected = 0;
    const auto downloadAll = [&] {
        for (int i = 0; i < kFiles; ++i)
            session->downloadTaskWithUrl(f.url(i))->resume();
        expected += kFiles;
        delegate.waitFor(expected);
    };
    pt::bench::warmUpOnce("session", downloadAll);
    for (auto _ : state)
        downloadAll();
    if (delegate.failed)
        state.SkipWithError("a download failed");
    state.SetBytesProcessed(state.iterations() * kFiles * kFileSize);
}

void BM_CurlParallel(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        state.SkipWithError("curl not installed");
        return;
    }
    QStringList arguments{QStringLiteral("--silent"), QStringLiteral("--fail"),
                          QStringLiteral("--parallel"), QStringLiteral("--parallel-max"),
                          QString::number(kFiles)};
    // Real files on the same disk, as the session writes them.
    const QDir out(f.home.path());
    for (int i = 0; i < kFiles; ++i)
        arguments << f.url(i).toString() << QStringLiteral("-o")
                  << out.filePath(QStringLiteral("curl-%1.bin").arg(i));
    const auto downloadAll = [&] {
        QProcess process;
        process.start(curl, arguments);
        if (!process.waitForFinished(-1) || process.exitCode() != 0)
            return false;
        // curl has no option to sync what it wrote; one fsync per file, as the session does.
        for (int i = 0; i < kFiles; ++i) {
            QFile file(out.filePath(QStringLiteral("curl-%1.bin").arg(i)));
            if (!file.open(QIODevice::ReadWrite) || !DurableFiles::syncFile(file))
                return false;
        }
        return true;
    };
    pt::bench::warmUpOnce("curl", downloadAll);
    for (auto _ : state) {
        if (!downloadAll()) {
            state.SkipWithError("curl failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * kFiles * kFileSize);
}

} // namespace

BENCHMARK(BM_UrlSessionParallel)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(7);
BENCHMARK(BM_CurlParallel)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(7);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    pt::bench::ComparisonReporter reporter;
    pt::bench::runInterleaved(argc, argv, reporter);
    reporter.printComparison("4 x 20 MB in parallel", {"URL session", "BM_UrlSessionParallel"},
                             {"curl", "BM_CurlParallel"});
    benchmark::Shutdown();
    return 0;
}
