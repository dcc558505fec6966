// What a long sync leaves in memory. A first sync of a 10,000-class catalogue with detail
// prefetch (every class detail fetched and stored through the detail-fetch queue) runs in the
// real engine against the loopback fake server; then a fresh start opens the database that sync
// left and does what a member's start does with it: the engine built (with its start-up
// re-enqueue), a sync of the catalogue (which finds nothing new) and the discover list read.
// Each side runs in a child process of its own, so that its resident memory is its own; the
// server runs in this one. Both read their resident memory the same way, after the same settle:
// every pass ended, the detail queue empty, the change notices delivered, and the event loop
// about to sleep. The allocator is left as it is on both sides: what it keeps counts; each side
// also reports its resident memory once the allocator has given its free memory back.
//
//     bench_longsync [--classes N]
//
// The last line reads "long sync memory: ratio <r> (resident after the sync over a fresh start
// on its database)".

#include "Api/ApiTestEnvironment.h"
#include "EssentialsRecords/EssentialsTestBundle.h"
#include "Platform/Core/AppPaths.h"
#include "Platform/Core/FreedMemory.h"
#include "Platform/Core/MemoryPressureMonitor.h"
#include "Platform/Storage/RecordStore.h"
#include "Platform/Storage/SqliteProcess.h"
#include "Services/Storage/StorageService.h"
#include "Templates/Essentials/Services/EssentialsClassSummaryService.h"
#include "Templates/Essentials/Sync/EssentialsSyncService.h"
#include "bench/Support/EventWait.h"
#include "tools/brand-server/BrandServer.h"
#include "tools/brand-server/EssentialsCatalogue.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>
#include <utility>

namespace {

constexpr int kDefaultClasses = 10000;
constexpr const char *kMemberToken = "bench-member-token-5f2b8c1e9a7d4b6f";
constexpr int kSideTimeoutMs = 45 * 60 * 1000;

// The demo bundle's sync settings: paging and retries as members get them, detail prefetch on.
// The artwork prefetch is left out: its downloads fill the image loader's caches, which are
// not the sync's.
QJsonObject syncSettings()
{
    return QJsonObject{{"sync_ratelimit_seconds", 60}, {"sync_allow_initial_mode", false},
                       {"sync_initial_blocksize", 50}, {"sync_subsequent_blocksize", 50},
                       {"sync_retry_attempts", 3},     {"sync_retry_interval_seconds", 30},
                       {"sync_prefetch_details", true}};
}

qint64 storedCount(const char *table)
{
    return pt::RecordStore::scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table))
        .toLongLong();
}

qint64 residentBytes()
{
    return pt::MemoryPressureMonitor::residentBytes(QStringLiteral("/proc/self/statm")).value_or(0);
}

struct SideResult
{
    bool ok = false;
    qint64 residentBytes = 0;
    qint64 trimmedBytes = 0; // after the allocator gave its free memory back
    qint64 classes = 0;
    double seconds = 0;
};

// One side in this process: `sync` syncs into an empty data folder, `fresh` starts on the
// database a sync left there.
SideResult runSide(const QString &side, const QString &home, quint16 port)
{
    SideResult result;
    EssentialsTestBundle bundle(syncSettings(), port);
    pt::AppPaths::setHome(home);
    const bool first = side == QLatin1String("sync");
    if (!StorageService().open())
        return result;
    if (first && !pt::test::ApiTestEnvironment::storeAccount(
                     QStringLiteral("1001"), QStringLiteral("member@pulsetide.test"),
                     QString::fromLatin1(kMemberToken)))
        return result;

    QElapsedTimer clock;
    clock.start();
    EssentialsSyncService &engine = EssentialsSyncService::shared();
    // The discover screen holds the list's listings and starts a sync when it loads.
    QList<EssentialsClassSummaryListing> shown = EssentialsClassSummaryService::shared().listings();
    bool passesEnded = false;
    engine.sync(false);
    EssentialsSyncService::afterQueuedPasses().finally([&passesEnded] { passesEnded = true; });
    const qint64 expected = first ? 0 : storedCount("EssentialsClass");
    const bool settled = pt::bench::waitUntil(
        [&] {
            if (!passesEnded || engine.detailFetchQueue().count() != 0)
                return false;
            // A page's notices queue its details after the pass that stored it has ended.
            const qint64 classes = storedCount("EssentialsClass");
            return classes >= (first ? storedCount("EssentialsClassSummary") : expected);
        },
        kSideTimeoutMs);
    result.seconds = double(clock.elapsed()) / 1000.0;
    if (!settled)
        return result;
    shown = EssentialsClassSummaryService::shared().listings();
    // The database queue's last work, then the event loop until it is about to sleep, with the
    // last notices delivered.
    pt::RecordStore::inDatabase([](pt::Database &) {});
    bool looked = false;
    pt::bench::waitUntil([&looked] { return std::exchange(looked, true); });
    result.classes = storedCount("EssentialsClass");
    result.residentBytes = residentBytes();
    // What the allocator kept free, which the application's memory monitor has it give back.
    pt::FreedMemory::returnToSystemNow();
    result.trimmedBytes = residentBytes();
    result.ok = result.residentBytes > 0 && !shown.isEmpty();
    return result;
}

std::optional<SideResult> runChild(const QString &side, const QString &home, quint16 port)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--side"), side, QStringLiteral("--home"), home,
                 QStringLiteral("--port"), QString::number(port)});
    if (!child.waitForFinished(kSideTimeoutMs + 60000) || child.exitCode() != 0)
        return std::nullopt;
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 5 || fields.at(0) != "side")
        return std::nullopt;
    SideResult result;
    result.ok = true;
    result.residentBytes = fields.at(1).toLongLong();
    result.trimmedBytes = fields.at(2).toLongLong();
    result.classes = fields.at(3).toLongLong();
    result.seconds = fields.at(4).toDouble();
    return result;
}

double mebibytes(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    pt::configureSqliteProcess();
    QCoreApplication app(argc, argv);
    // Page and task lines would only measure the console.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));

    QCommandLineParser parser;
    const QCommandLineOption sideOption(QStringLiteral("side"), QStringLiteral("sync or fresh"),
                                        QStringLiteral("side"));
    const QCommandLineOption homeOption(QStringLiteral("home"), QStringLiteral("data folder"),
                                        QStringLiteral("dir"));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("server port"),
                                        QStringLiteral("port"));
    const QCommandLineOption classesOption(QStringLiteral("classes"),
                                           QStringLiteral("catalogue size"), QStringLiteral("n"),
                                           QString::number(kDefaultClasses));
    parser.addOptions({sideOption, homeOption, portOption, classesOption});
    parser.process(app);

    if (parser.isSet(sideOption)) {
        const SideResult side = runSide(parser.value(sideOption), parser.value(homeOption),
                                        quint16(parser.value(portOption).toUInt()));
        if (!side.ok)
            return 1;
        std::printf("side %lld %lld %lld %.1f\n", qint64(side.residentBytes),
                    qint64(side.trimmedBytes), qint64(side.classes), side.seconds);
        std::fflush(stdout);
        // The engine's queues are never released: the process ends here.
        std::_Exit(0);
    }

    const int classes = parser.value(classesOption).toInt();
    pt::brandserver::BrandServer server;
    server.fixtures().set(QStringLiteral("essentials"),
                          pt::brandserver::EssentialsCatalogue::generate(classes));
    if (!server.start()) {
        std::fprintf(stderr, "bench_longsync: the fake server did not start\n");
        return 1;
    }
    QTemporaryDir home;
    const auto synced = runChild(QStringLiteral("sync"), home.path(), server.port());
    std::optional<SideResult> fresh;
    if (synced)
        fresh = runChild(QStringLiteral("fresh"), home.path(), server.port());
    std::printf("First sync of %d classes with detail prefetch:\n", classes);
    const auto print = [](const char *what, const SideResult &side) {
        std::printf("  %-16s %7.1f MiB resident (%.1f MiB once the allocator gave its free "
                    "memory back), %lld class details stored, %.0f s\n",
                    what, mebibytes(side.residentBytes), mebibytes(side.trimmedBytes),
                    qint64(side.classes), side.seconds);
    };
    if (synced)
        print("after the sync:", *synced);
    if (fresh)
        print("a fresh start:", *fresh);
    if (!synced || !fresh || fresh->residentBytes <= 0) {
        std::printf("long sync memory: ratio - (resident after the sync over a fresh start on its "
                    "database)\n");
        return 1;
    }
    std::printf("long sync memory: ratio %.2f (resident after the sync over a fresh start on its "
                "database)\n",
                double(synced->residentBytes) / double(fresh->residentBytes));
    return 0;
}
