// A full summary sync of 10,000 classes from the loopback fake server into an empty store,
// against the floor of the same work done bare: the same pages fetched with one HTTP client,
// the JSON parsed, and the same rows inserted with a prepared statement in one transaction per
// page. Prints both and their ratio at the end. Also one class detail sync of a class with 40
// routines of 10 exercises.

#include "EssentialsRecords/EssentialsTestBundle.h"
#include "Platform/Core/AppPaths.h"
#include "Platform/Core/Iso8601.h"
#include "Platform/Core/MemoryWarning.h"
#include "Services/Playlist/PlaylistCache.h"
#include "Services/Storage/StorageService.h"
#include "Support/TestSupport.h"
#include "Templates/Essentials/Sync/EssentialsSyncService.h"
#include "tools/brand-server/BrandServer.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimeZone>
#include "bench/Support/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <httplib.h>
#include <sqlite3.h>

namespace {

constexpr int kClasses = 10000;
constexpr int kPageSize = 50;
constexpr int kRoutines = 40;
constexpr int kExercises = 10;

const char *const kCreateTable =
    "CREATE TABLE EssentialsClassSummary (identifier TEXT PRIMARY KEY, title TEXT NOT NULL, "
    "releaseDate TEXT NOT NULL, artworkURL TEXT, programIdentifier TEXT NOT NULL, createdAt TEXT "
    "NOT NULL, updatedAt TEXT NOT NULL, serverCreatedAt TEXT NOT NULL, serverUpdatedAt TEXT NOT "
    "NULL)";

QDateTime minute(int n)
{
    return QDateTime(QDate(2015, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(60 * qint64(n));
}

QJsonArray summaryCatalogue()
{
    QJsonArray classes;
    for (int id = 1; id <= kClasses; ++id) {
        const QString date = pt::Iso8601::format(minute(id));
        classes.append(
            QJsonObject{{"id", id},
                        {"name", QStringLiteral("Class %1").arg(id)},
                        {"release_date", date},
                        {"created_at", date},
                        {"updated_at", date},
                        {"artwork_url", QStringLiteral("{{base}}/artwork/c%1.png").arg(id)},
                        {"program_id", 11}});
    }
    return classes;
}

QJsonObject largeClass(int id)
{
    QJsonArray routines;
    for (int r = 0; r < kRoutines; ++r) {
        QJsonArray exercises;
        for (int e = 0; e < kExercises; ++e) {
            exercises.append(QJsonObject{
                {"id", qint64(id) * 100000 + r * 100 + e},
                {"exercise_cols", QJsonArray{"Squat", QStringLiteral("%1 reps").arg(e), "Rest"}}});
        }
        routines.append(QJsonObject{{"id", qint64(id) * 1000 + r},
                                    {"name", QStringLiteral("Round %1").arg(r)},
                                    {"total_time", 300},
                                    {"guide", QJsonObject{{"name", "Tips"}, {"description", "Go"}}},
                                    {"exercises", exercises}});
    }
    const QString date = pt::Iso8601::format(minute(id));
    return QJsonObject{{"id", id},           {"name", "Large"},      {"complete", true},
                       {"status", "LIVE"},   {"release_date", date}, {"created_at", date},
                       {"updated_at", date}, {"program_id", 11},     {"routines", routines}};
}

struct Fixture
{
    pt::brandserver::BrandServer server;
    std::optional<EssentialsTestBundle> bundle;
    std::optional<QTemporaryDir> home;

    Fixture()
    {
        server.start();
        server.fixtures().set(
            "essentials", QJsonObject{{"classes", summaryCatalogue()}, {"archived", QJsonArray{}}});
        bundle.emplace(QJsonObject{}, server.port());
    }

    // A new, empty store in a fresh data folder.
    bool freshStore()
    {
        StorageService::close();
        pt::MemoryPressure::purgeAll();
        PlaylistCache::shared().clear();
        home.emplace();
        pt::AppPaths::setHome(home->path());
        return StorageService().open();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

bool settle(const pt::Promise<void> &promise)
{
    return pt::test::waitForSettled(promise, 600000) && promise.isFulfilled();
}


void BM_SummarySync(benchmark::State &state)
{
    Fixture &f = fixture();
    EssentialsSyncService engine; // the summary sync needs nothing of the second phase
    for (auto _ : state) {
        state.PauseTiming();
        if (!f.freshStore()) {
            state.SkipWithError("cannot open the store");
            return;
        }
        state.ResumeTiming();
        const bool synced =
            settle(engine.sync(true)) && settle(EssentialsSyncService::afterQueuedPasses());
        if (!synced)
            state.SkipWithError("the sync failed");
    }
    state.SetItemsProcessed(state.iterations() * kClasses);
}

bool insertPage(sqlite3 *db, sqlite3_stmt *insert, const QJsonArray &page)
{
    if (sqlite3_exec(db, "BEGIN EXCLUSIVE TRANSACTION", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    const QByteArray now = pt::Iso8601::format(QDateTime::currentDateTimeUtc()).toUtf8();
    bool ok = true;
    for (const QJsonValue &value : page) {
        const QJsonObject object = value.toObject();
        const QByteArray values[] = {
            QByteArray::number(object.value("id").toInteger()),
            object.value("name").toString().toUtf8(),
            object.value("release_date").toString().toUtf8(),
            object.value("artwork_url").toString().toUtf8(),
            QByteArray::number(object.value("program_id").toInteger()),
            now,
            now,
            object.value("created_at").toString().toUtf8(),
            object.value("updated_at").toString().toUtf8(),
        };
        sqlite3_reset(insert);
        for (int i = 0; i < 9; ++i)
            sqlite3_bind_text(insert, i + 1, values[i].constData(), int(values[i].size()),
                              SQLITE_TRANSIENT);
        ok = ok && sqlite3_step(insert) == SQLITE_DONE;
    }
    return sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK &&
           ok;
}

void BM_BareFloor(benchmark::State &state)
{
    Fixture &f = fixture();
    QTemporaryDir dir;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray path = dir.filePath(QStringLiteral("bare-%1.sqlite3").arg(run++)).toUtf8();
        sqlite3 *db = nullptr;
        sqlite3_open(path.constData(), &db);
        sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO EssentialsClassSummary (identifier, title, releaseDate, "
                           "artworkURL, programIdentifier, createdAt, updatedAt, serverCreatedAt, "
                           "serverUpdatedAt) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           -1, &insert, nullptr);
        state.ResumeTiming();

        httplib::Client client("127.0.0.1", f.server.port());
        QDateTime anchor = QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
        bool ok = true;
        for (;;) {
            const std::string query =
                "/essentials/classes?offset_field=updated_at&order=newer&limit=" +
                std::to_string(kPageSize) +
                "&offset_time=" + pt::Iso8601::format(anchor).toStdString();
            const auto reply = client.Get(query);
            if (!reply || reply->status != 200) {
                ok = false;
                break;
            }
            const QJsonObject envelope =
                QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).object();
            const QJsonArray page =
                envelope.value("response").toObject().value("classes").toArray();
            if (page.isEmpty() || !insertPage(db, insert, page))
                break;
            anchor = pt::Iso8601::parse(page.last().toObject().value("updated_at").toString())
                         ->addSecs(1);
        }
        if (!ok)
            state.SkipWithError("a page failed");

        state.PauseTiming();
        sqlite3_finalize(insert);
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kClasses);
}

void BM_ClassDetailSync(benchmark::State &state)
{
    Fixture &f = fixture();
    EssentialsSyncService engine;
    int id = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++id;
        f.server.fixtures().set("essentials", QJsonObject{{"classes", QJsonArray{largeClass(id)}},
                                                          {"archived", QJsonArray{}}});
        if (id == 1 && !f.freshStore()) {
            state.SkipWithError("cannot open the store");
            return;
        }
        state.ResumeTiming();
        if (!settle(engine.syncClassDetailForIdentifier(QString::number(id))))
            state.SkipWithError("the detail sync failed");
    }
    // Outside the timed loop: later runs page through the summary catalogue again.
    f.server.fixtures().set(
        "essentials", QJsonObject{{"classes", summaryCatalogue()}, {"archived", QJsonArray{}}});
    state.SetItemsProcessed(state.iterations() * kRoutines * kExercises);
}

} // namespace

BENCHMARK(BM_SummarySync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BareFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ClassDetailSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Page lines would only measure the console.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    benchmark::Initialize(&argc, argv);
    pt::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string what = "Summary sync of " + std::to_string(kClasses) + " classes";
    reporter.printRatio(what.c_str(), "SummarySync", "engine", "BareFloor", "bare floor");
    StorageService::close();
    benchmark::Shutdown();
    return 0;
}
