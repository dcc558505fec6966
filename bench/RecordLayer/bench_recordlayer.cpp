// Saving a page-sized run of class summaries in one transaction through the record layer,
// against the same rows inserted with a bare prepared SQLite statement.

#include "Platform/Core/Iso8601.h"
#include "Platform/Storage/RecordNotifications.h"
#include "Platform/Storage/RecordStore.h"
#include "Templates/Essentials/Records/EssentialsClassSummary.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include "bench/Support/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <sqlite3.h>
#include <string>

namespace {

constexpr int kRows = 10000;

const char *const kCreateTable =
    "CREATE TABLE EssentialsClassSummary (identifier TEXT PRIMARY KEY, title TEXT NOT NULL, "
    "releaseDate TEXT NOT NULL, artworkURL TEXT, programIdentifier TEXT NOT NULL, createdAt TEXT "
    "NOT NULL, updatedAt TEXT NOT NULL, serverCreatedAt TEXT NOT NULL, serverUpdatedAt TEXT NOT "
    "NULL)";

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
    static const std::vector<Row> all = makeRows();
    return all;
}

void BM_RecordLayerSave(benchmark::State &state)
{
    QTemporaryDir dir;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = dir.filePath(QStringLiteral("layer-%1.sqlite3").arg(run++));
        pt::RecordStore::open(path, [](pt::Database &db, int &version) {
            version = 1;
            return db.execute(QString::fromLatin1(kCreateTable));
        });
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
        state.ResumeTiming();

        bool ok = true;
        pt::RecordNotificationBatch batch;
        pt::RecordStore::inDatabase([&](pt::Database &db) {
            ok = db.beginTransaction();
            for (const auto &record : records)
                ok = ok && pt::RecordStore::save(record) == pt::SaveResult::Succeeded;
            ok = ok && db.commit();
        });
        if (!ok)
            state.SkipWithError("saving through the record layer failed");

        state.PauseTiming();
        records.clear();
        pt::RecordStore::close();
        QCoreApplication::processEvents(); // the batch's notices
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_BareSqliteInsert(benchmark::State &state)
{
    QTemporaryDir dir;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray path = dir.filePath(QStringLiteral("bare-%1.sqlite3").arg(run++)).toUtf8();
        sqlite3 *db = nullptr;
        sqlite3_open(path.constData(), &db);
        sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr);
        state.ResumeTiming();

        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO EssentialsClassSummary (identifier, title, releaseDate, "
                           "artworkURL, programIdentifier, createdAt, updatedAt, serverCreatedAt, "
                           "serverUpdatedAt) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           -1, &insert, nullptr);
        bool ok =
            sqlite3_exec(db, "BEGIN EXCLUSIVE TRANSACTION", nullptr, nullptr, nullptr) == SQLITE_OK;
        for (const Row &row : rows()) {
            const QString now = pt::Iso8601::format(QDateTime::currentDateTimeUtc());
            const QByteArray values[] = {
                row.identifier.toUtf8(),
                row.title.toUtf8(),
                pt::Iso8601::format(row.releaseDate).toUtf8(),
                row.artworkURL.toString(QUrl::FullyEncoded).toUtf8(),
                row.programIdentifier.toUtf8(),
                now.toUtf8(),
                now.toUtf8(),
                pt::Iso8601::format(row.serverCreatedAt).toUtf8(),
                pt::Iso8601::format(row.serverUpdatedAt).toUtf8(),
            };
            sqlite3_reset(insert);
            for (int i = 0; i < 9; ++i)
                sqlite3_bind_text(insert, i + 1, values[i].constData(), int(values[i].size()),
                                  SQLITE_TRANSIENT);
            ok = ok && sqlite3_step(insert) == SQLITE_DONE;
        }
        ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_finalize(insert);
        if (!ok)
            state.SkipWithError("bare SQLite insert failed");

        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_RecordLayerSave)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_BareSqliteInsert)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    pt::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string what = "Saving " + std::to_string(kRows) + " summaries in one transaction";
    reporter.printRatio(what.c_str(), "BM_RecordLayerSave", "record layer", "BM_BareSqliteInsert", "bare SQLite");
    benchmark::Shutdown();
    return 0;
}
