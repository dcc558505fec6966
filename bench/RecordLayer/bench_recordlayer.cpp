// Saving 10,000 class summaries in one transaction through the record layer, against the same
// rows inserted with a bare prepared SQLite statement (dates formatted the same way). Both sides
// are warmed up and repeated; the end prints their medians, spread and ratio, and the CPU time
// per row of the threads that did the work (the layer's database queue and the caller's
// thread; the bare side's one thread).

#include "Platform/Core/Iso8601.h"
#include "Platform/Storage/RecordNotifications.h"
#include "Platform/Storage/RecordStore.h"
#include "Templates/Essentials/Records/EssentialsClassSummary.h"
#include "bench/Support/BareSummaryTable.h"
#include "bench/Support/Comparison.h"
#include "bench/Support/ThreadCpu.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <string>

namespace {

// The same count sizes the fixed rows, the records built from them, the items processed and the
// per-row CPU division.
constexpr int kRows = 10000;

// Plain values for one summary. Both sides read the same vector of these, so the layer and the
// bare insert store identical data.
struct Row
{
    QString identifier;
    QString title;
    QDateTime releaseDate;
    QUrl artworkURL;
    QString programIdentifier;
    QDateTime serverCreatedAt;
    QDateTime serverUpdatedAt;
};

// The rows are deterministic. For i = 3 the identifier is "100003", the title "Class 3", the
// release date the base plus 3 days, and the two server dates the base plus 3 and 6 seconds.
std::vector<Row> makeRows()
{
    std::vector<Row> rows;
    rows.reserve(kRows);
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1420070400, Qt::UTC);
    for (int i = 0; i < kRows; ++i) {
        rows.push_back(Row{QString::number(100000 + i), QStringLiteral("Class %1").arg(i),
                           base.addDays(i),
                           QUrl(QStringLiteral("https://cdn.example/art/%1.jpg").arg(i)),
                           QStringLiteral("7"), base.addSecs(i), base.addSecs(2 * i)});
    }
    return rows;
}

const std::vector<Row> &rows()
{
    // The vector is built on the first call, during the layer warm-up, and then reused, so no
    // timed iteration pays for building it.
    static const std::vector<Row> all = makeRows();
    return all;
}

// Each call makes fresh unsaved records, because a record already saved in an earlier iteration
// would not take the same insert path again.
std::vector<std::shared_ptr<EssentialsClassSummary>> unsavedRecords()
{
    std::vector<std::shared_ptr<EssentialsClassSummary>> records;
    records.reserve(kRows);
    for (const Row &row : rows()) {
        auto record = pt::RecordStore::make<EssentialsClassSummary>();
        record->setIdentifier(row.identifier);
        record->setTitle(row.title);
        record->setReleaseDate(row.releaseDate);
        record->setArtworkURL(row.artworkURL);
        record->setProgramIdentifier(row.programIdentifier);
        record->setServerCreatedAt(row.serverCreatedAt);
        record->setServerUpdatedAt(row.serverUpdatedAt);
        records.push_back(std::move(record));
    }
    return records;
}

bool saveThroughRecordLayer(const std::vector<std::shared_ptr<EssentialsClassSummary>> &records)
{
    bool ok = true;
    pt::RecordNotificationBatch batch;
    // The whole batch runs inside one inDatabase block and one transaction. Once ok is false, no
    // further save and no commit is attempted.
    pt::RecordStore::inDatabase([&](pt::Database &db) {
        ok = db.beginTransaction();
        for (const auto &record : records)
            ok = ok && pt::RecordStore::save(record) == pt::SaveResult::Succeeded;
        ok = ok && db.commit();
    });
    return ok;
}

bool openLayerStore(const QString &path)
{
    // The migration callback sets version 1 and creates the same table from the same SQL that
    // openBare uses, so both sides write one schema.
    return pt::RecordStore::open(path, [](pt::Database &db, int &version) {
        version = 1;
        return db.execute(QString::fromLatin1(pt::bench::kSummaryTableSql));
    });
}

void closeLayerStore()
{
    pt::RecordStore::close();
    // It runs with timing paused, so any events left queued by the save are handled here and not
    // inside a later timed iteration.
    QCoreApplication::processEvents(); // the batch's notices
}

bool insertBare(sqlite3 *db)
{
    pt::bench::BareSummaryInsert insert(db);
    bool ok =
        sqlite3_exec(db, "BEGIN EXCLUSIVE TRANSACTION", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const Row &row : rows()) {
        // The current time is taken once per row and fills two columns, as the layer stamps its
        // own times on each save.
        const QByteArray now = pt::Iso8601::format(QDateTime::currentDateTimeUtc()).toUtf8();
        ok = ok && insert.insert({
                       row.identifier.toUtf8(),
                       row.title.toUtf8(),
                       pt::Iso8601::format(row.releaseDate).toUtf8(),
                       row.artworkURL.toString(QUrl::FullyEncoded).toUtf8(),
                       row.programIdentifier.toUtf8(),
                       now,
                       now,
                       pt::Iso8601::format(row.serverCreatedAt).toUtf8(),
                       pt::Iso8601::format(row.serverUpdatedAt).toUtf8(),
                   });
    }
    // COMMIT is attempted only when BEGIN and every insert succeeded.
    return ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

sqlite3 *openBare(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, pt::bench::kSummaryTableSql, nullptr, nullptr, nullptr);
    return db;
}

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// One counter is shared by every prefix, so each call gets a new empty database. The first calls
// give warm-layer-0.sqlite3 and then layer-1.sqlite3.
QString freshPath(const char *prefix)
{
    static int run = 0;
    return scratch().filePath(
        QStringLiteral("%1-%2.sqlite3").arg(QLatin1String(prefix)).arg(run++));
}

void BM_RecordLayerSave(benchmark::State &state)
{
    // The warm-up uses its own database and records, and it runs before the thread lookup below.
    pt::bench::warmUpOnce("layer", [] {
        openLayerStore(freshPath("warm-layer"));
        saveThroughRecordLayer(unsavedRecords());
        closeLayerStore();
    });
    pt::bench::ThreadCpuMeter meter;
    meter.addThread("caller", pt::bench::ThreadCpuMeter::currentThreadId());
    // The queue's worker; blocks a caller waits for may also run on the caller's thread.
    for (const int database : pt::bench::ThreadCpuMeter::threadsNamed("pt.database"))
        meter.addThread("database", database);
    for (auto _ : state) {
        state.PauseTiming();
        openLayerStore(freshPath("layer"));
        auto records = unsavedRecords();
        state.ResumeTiming();

        // The meter covers only the save. Opening the store and building the records stay outside
        // both the timer and the meter.
        meter.start();
        const bool saved = saveThroughRecordLayer(records);
        meter.stop();
        if (!saved)
            state.SkipWithError("saving through the record layer failed");

        state.PauseTiming();
        // Destroying the records and closing the store stay untimed, so only saving counts.
        records.clear();
        closeLayerStore();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    // Thread CPU times are divided by kRows to give the microseconds-per-row counters that main
    // prints.
    pt::bench::setCpuCounters(state, meter, kRows);
}

// This mirrors BM_RecordLayerSave with one measured thread. Opening and closing the database are
// untimed, and only insertBare is metered.
void BM_BareSqliteInsert(benchmark::State &state)
{
    pt::bench::warmUpOnce("bare", [] {
        sqlite3 *db = openBare(freshPath("warm-bare"));
        insertBare(db);
        sqlite3_close(db);
    });
    pt::bench::ThreadCpuMeter meter;
    meter.addThread("caller", pt::bench::ThreadCpuMeter::currentThreadId());
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3 *db = openBare(freshPath("bare"));
        state.ResumeTiming();

        meter.start();
        const bool inserted = insertBare(db);
        meter.stop();
        if (!inserted)
            state.SkipWithError("bare SQLite insert failed");

        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    pt::bench::setCpuCounters(state, meter, kRows);
}

// Each repetition runs three fresh saves of kRows rows, and wall time is reported because work
// also runs on the queue's thread.
BENCHMARK(BM_RecordLayerSave)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(9);
BENCHMARK(BM_BareSqliteInsert)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(9);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    pt::bench::ComparisonReporter reporter;
    // Both benchmarks are run through the reporter, which then supplies the medians and counters
    // printed below.
    pt::bench::runInterleaved(argc, argv, reporter);
    const pt::bench::ComparisonReporter::Side layer{"record layer", "BM_RecordLayerSave"};
    const pt::bench::ComparisonReporter::Side bare{"bare SQLite", "BM_BareSqliteInsert"};
    reporter.printComparison("Saving " + std::to_string(kRows) + " summaries in one transaction",
                             layer, bare);
    // These counter names must match the ones setCpuCounters writes. The bare side has one thread,
    // so database_us may be absent for it.
    reporter.printCounters("CPU per row in microseconds", {layer, bare},
                           {"caller_us", "database_us", "threads_us"});
    benchmark::Shutdown();
    return 0;
}
