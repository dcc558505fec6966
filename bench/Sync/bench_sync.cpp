// A full summary sync of 10,000 classes from the loopback fake server into an empty store,
// against the floor of the same work done bare: the same pages fetched with one HTTP client
// asking for the same content encoding as the engine, the JSON parsed, and the same rows
// inserted with a prepared statement in one transaction per page, into a file with the
// application's tables and indexes, as the engine's. Then the class detail sync of
// a class with 40 routines of 10 exercises (1,681 rows with the columns and guides), against its
// floor: one GET of the detail, the JSON parsed and the same rows inserted in one transaction.
// The summary sync runs twice: on plain loopback, and with 20 ms added to every answer of the
// server both sides ask, as a network beyond the machine adds it.
// Both sides are warmed up and repeated; the end prints their medians, spread and ratio, and the
// CPU time of the threads that did the work (the engine's main, database and network threads and
// Qt's HTTP thread; the floor's one thread).

#include "Api/ApiTestEnvironment.h"
#include "EssentialsRecords/EssentialsTestBundle.h"
#include "Platform/Core/AppPaths.h"
#include "Platform/Core/Iso8601.h"
#include "Platform/Core/MemoryWarning.h"
#include "Platform/Storage/RecordStore.h"
#include "Platform/Storage/SqliteProcess.h"
#include "Services/API/APIHelper.h"
#include "Services/Playlist/PlaylistCache.h"
#include "Services/Storage/StorageService.h"
#include "Support/TestSupport.h"
#include "Templates/Essentials/API/EssentialsClassAPI.h"
#include "Templates/Essentials/Sync/EssentialsSyncService.h"
#include "bench/Support/BareSummaryTable.h"
#include "bench/Support/Comparison.h"
#include "bench/Support/ThreadCpu.h"
#include "bench/Sync/ApplicationSchema.h"
#include "bench/Sync/BareClassDetail.h"
#include "tools/brand-server/BrandServer.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimeZone>
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sqlite3.h>

namespace {

constexpr int kClasses = 10000;
// The signed-in member's token, which every request carries on both sides.
constexpr const char *kMemberToken = "bench-member-token-5f2b8c1e9a7d4b6f";
constexpr int kPageSize = 50;
// The time a network beyond loopback adds to every answer.
constexpr std::chrono::milliseconds kAnswerDelay{20};
constexpr int kRoutines = 40;
constexpr int kExercises = 10;
constexpr int kColumns = 3;
// The class, its routines with their guides, the exercises and their columns.
constexpr int kDetailRows = 1 + kRoutines * (2 + kExercises * (1 + kColumns));

QDateTime minute(int n)
{
    return QDateTime(QDate(2015, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(60 * qint64(n));
}

QJsonArray makeSummaryCatalogue()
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

// Built once: the class detail case swaps it out of the server and back.
const QJsonArray &summaryCatalogue()
{
    static const QJsonArray classes = makeSummaryCatalogue();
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

    // A new store in a fresh data folder, holding only the signed-in member's account: as in the
    // application, every request the engine makes opens the stored token.
    bool freshStore()
    {
        StorageService::close();
        pt::MemoryPressure::purgeAll();
        PlaylistCache::shared().clear();
        home.emplace();
        pt::AppPaths::setHome(home->path());
        return StorageService().open() && signIn();
    }

    static bool signIn()
    {
        return pt::test::ApiTestEnvironment::storeAccount(
                   QStringLiteral("1001"), QStringLiteral("member@pulsetide.test"),
                   QString::fromLatin1(kMemberToken)) != nullptr;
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

// The content encoding the engine's HTTP client asks for, as the server saw it; the floor asks
// for the same, so both sides have their pages encoded and decoded alike.
std::string engineAcceptEncoding()
{
    static std::string accepted;
    if (!accepted.empty())
        return accepted;
    Fixture &f = fixture();
    f.server.clearRequests();
    const auto page = EssentialsClassAPI().v1_fetchClassSummariesUpdatedAfterLimit(
        QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc()), kPageSize);
    pt::test::waitForSettled(page, 60000);
    for (const auto &request : f.server.requests(QStringLiteral("/essentials/classes")))
        accepted = request.header("Accept-Encoding").toStdString();
    f.server.clearRequests();
    return accepted;
}

const char *const kMain = "main";
const char *const kDatabase = "database";
const char *const kNetwork = "network";
const char *const kQtHttp = "qt_http";

// The engine's threads: the main thread, the record layer's database queue, the network thread
// and the HTTP thread that Qt's network manager starts for itself (as the kernel names it, cut
// to 15 characters). Built after the warm-up, which starts the last two.
pt::bench::ThreadCpuMeter engineThreads()
{
    pt::bench::ThreadCpuMeter meter;
    meter.addThread(kMain, pt::bench::ThreadCpuMeter::currentThreadId());
    // The queue's worker; blocks a caller waits for may also run on the caller's thread.
    for (const int database : pt::bench::ThreadCpuMeter::threadsNamed("pt.database"))
        meter.addThread(kDatabase, database);
    for (const int network : pt::bench::ThreadCpuMeter::threadsNamed("pt.network"))
        meter.addThread(kNetwork, network);
    for (const int http : pt::bench::ThreadCpuMeter::threadsNamed("QNetworkAccessM"))
        meter.addThread(kQtHttp, http);
    return meter;
}

// Every answer of the server takes `delay` longer while it lives; the warm-ups before it are not.
class AnswerDelay
{
public:
    explicit AnswerDelay(std::chrono::milliseconds delay) { fixture().server.setReplyDelay(delay); }
    ~AnswerDelay() { fixture().server.setReplyDelay(std::chrono::milliseconds(0)); }
    AnswerDelay(const AnswerDelay &) = delete;
    AnswerDelay &operator=(const AnswerDelay &) = delete;
};

void timeSummarySync(benchmark::State &state, std::chrono::milliseconds delay)
{
    Fixture &f = fixture();
    engineAcceptEncoding();       // the warm-up: the server's first answers and the network thread
    EssentialsSyncService engine; // the summary sync needs nothing of the second phase
    pt::bench::ThreadCpuMeter meter = engineThreads();
    const AnswerDelay delayed(delay);
    for (auto _ : state) {
        state.PauseTiming();
        if (!f.freshStore()) {
            state.SkipWithError("cannot open the store");
            return;
        }
        state.ResumeTiming();
        meter.start();
        const bool synced =
            settle(engine.sync(true)) && settle(EssentialsSyncService::afterQueuedPasses());
        meter.stop();
        if (!synced)
            state.SkipWithError("the sync failed");
    }
    state.SetItemsProcessed(state.iterations() * kClasses);
    pt::bench::setCpuCounters(state, meter, kClasses);
}

void BM_SummarySync(benchmark::State &state)
{
    timeSummarySync(state, std::chrono::milliseconds(0));
}

void BM_SummarySyncAt20ms(benchmark::State &state)
{
    timeSummarySync(state, kAnswerDelay);
}

bool insertPage(sqlite3 *db, pt::bench::BareSummaryInsert &insert, const QJsonArray &page)
{
    if (sqlite3_exec(db, "BEGIN EXCLUSIVE TRANSACTION", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    const QByteArray now = pt::Iso8601::format(QDateTime::currentDateTimeUtc()).toUtf8();
    bool ok = true;
    for (const QJsonValue &value : page) {
        const QJsonObject object = value.toObject();
        ok = ok && insert.insert({
                       QByteArray::number(object.value("id").toInteger()),
                       object.value("name").toString().toUtf8(),
                       object.value("release_date").toString().toUtf8(),
                       object.value("artwork_url").toString().toUtf8(),
                       QByteArray::number(object.value("program_id").toInteger()),
                       now,
                       now,
                       object.value("created_at").toString().toUtf8(),
                       object.value("updated_at").toString().toUtf8(),
                   });
    }
    return sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK &&
           ok;
}

// The anchor of the next page, read from what is stored as the engine reads it: the latest
// update time plus one second, or the start of 1970 when nothing is stored.
QDateTime storedAnchor(sqlite3_stmt *latest)
{
    sqlite3_reset(latest);
    QDateTime anchor = QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
    if (sqlite3_step(latest) == SQLITE_ROW && sqlite3_column_type(latest, 0) != SQLITE_NULL) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(latest, 0));
        if (const auto stored = pt::Iso8601::parse(QString::fromUtf8(text)))
            anchor = stored->addSecs(1);
    }
    return anchor;
}

// A new file with the application's schema, made outside the timed part as the engine's store is.
bool makeBareStore(const QByteArray &path)
{
    sqlite3 *db = nullptr;
    const bool opened = sqlite3_open(path.constData(), &db) == SQLITE_OK;
    if (opened)
        pt::bench::createApplicationSchema(db);
    sqlite3_close(db);
    return opened;
}

// One pass of the floor: every page from the start, into a new store. Like the engine, it reads
// each page's anchor from the store, so that a page that failed is simply fetched again.
bool bareSync(httplib::Client &client, const QByteArray &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.constData(), &db);
    pt::bench::useRecordLayerPageCache(db);
    std::optional<pt::bench::BareSummaryInsert> insert(std::in_place, db);
    sqlite3_stmt *latest = nullptr;
    sqlite3_prepare_v2(db, "SELECT max(serverUpdatedAt) FROM EssentialsClassSummary", -1, &latest,
                       nullptr);
    const httplib::Headers headers{{"Accept-Encoding", engineAcceptEncoding()},
                                   {APIHelper::TokenHeader.toStdString(), kMemberToken}};
    bool ok = true;
    for (;;) {
        const std::string query = "/essentials/classes?offset_field=updated_at&order=newer&limit=" +
                                  std::to_string(kPageSize) + "&offset_time=" +
                                  pt::Iso8601::format(storedAnchor(latest)).toStdString();
        const auto reply = client.Get(query, headers);
        if (!reply || reply->status != 200) {
            ok = false;
            break;
        }
        const QJsonObject envelope =
            QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).object();
        const QJsonArray page = envelope.value("response").toObject().value("classes").toArray();
        if (page.isEmpty() || !insertPage(db, *insert, page))
            break;
    }
    sqlite3_finalize(latest);
    insert.reset();
    sqlite3_close(db);
    return ok;
}

void timeBareFloor(benchmark::State &state, std::chrono::milliseconds delay)
{
    Fixture &f = fixture();
    QTemporaryDir dir;
    int run = 0;
    httplib::Client client("127.0.0.1", f.server.port());
    client.set_keep_alive(true); // one connection for all pages, as the engine's client keeps
    pt::bench::warmUpOnce("floor", [&] {
        client.Get("/essentials/classes?offset_field=updated_at&order=newer&limit=1&offset_time="
                   "1970-01-01T00:00:00Z",
                   httplib::Headers{{"Accept-Encoding", engineAcceptEncoding()}});
    });
    pt::bench::ThreadCpuMeter meter;
    meter.addThread(kMain, pt::bench::ThreadCpuMeter::currentThreadId());
    const AnswerDelay delayed(delay);
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray path = dir.filePath(QStringLiteral("bare-%1.sqlite3").arg(run++)).toUtf8();
        if (!makeBareStore(path)) {
            state.SkipWithError("cannot make the store");
            return;
        }
        state.ResumeTiming();
        meter.start();
        const bool ok = bareSync(client, path);
        meter.stop();
        if (!ok)
            state.SkipWithError("a page failed");
    }
    state.SetItemsProcessed(state.iterations() * kClasses);
    pt::bench::setCpuCounters(state, meter, kClasses);
}

void BM_BareFloor(benchmark::State &state)
{
    timeBareFloor(state, std::chrono::milliseconds(0));
}

void BM_BareFloorAt20ms(benchmark::State &state)
{
    timeBareFloor(state, kAnswerDelay);
}

// Serves the large class `id` as the whole catalogue (outside the timed part).
void serveLargeClass(int id)
{
    fixture().server.fixtures().set(
        "essentials",
        QJsonObject{{"classes", QJsonArray{largeClass(id)}}, {"archived", QJsonArray{}}});
}

// Later runs page through the summary catalogue again.
void serveSummaryCatalogue()
{
    fixture().server.fixtures().set(
        "essentials", QJsonObject{{"classes", summaryCatalogue()}, {"archived", QJsonArray{}}});
}

// Each repetition stores classes 1, 2 and 3 into a new store (made by `open`), one per iteration
// and served outside the timed part; `sync` is timed, with the CPU of the meter's threads.
template <typename Open, typename Sync>
void timeDetailSyncs(benchmark::State &state, pt::bench::ThreadCpuMeter &meter, Open open,
                     Sync sync)
{
    int id = 0;
    for (auto _ : state) {
        state.PauseTiming();
        serveLargeClass(++id);
        if (id == 1 && !open()) {
            state.SkipWithError("cannot open the store");
            return;
        }
        state.ResumeTiming();
        meter.start();
        const bool synced = sync(id);
        meter.stop();
        if (!synced)
            state.SkipWithError("the detail sync failed");
    }
    serveSummaryCatalogue();
    state.SetItemsProcessed(state.iterations() * kDetailRows);
    pt::bench::setCpuCounters(state, meter, kDetailRows);
}

void BM_ClassDetailSync(benchmark::State &state)
{
    Fixture &f = fixture();
    engineAcceptEncoding();
    EssentialsSyncService engine;
    bool signedIn = true;
    pt::bench::warmUpOnce("detail", [&] {
        constexpr int warmUpClass = 999999;
        serveLargeClass(warmUpClass);
        f.server.clearRequests();
        if (f.freshStore())
            settle(engine.syncClassDetailForIdentifier(QString::number(warmUpClass)));
        const auto requests = f.server.requests(QStringLiteral("/essentials/classes/999999"));
        signedIn = !requests.isEmpty() &&
                   requests.last().header(APIHelper::TokenHeader) == QByteArray(kMemberToken);
    });
    if (!signedIn) {
        state.SkipWithError("the engine's requests carry no member token");
        return;
    }
    pt::bench::ThreadCpuMeter meter = engineThreads();
    timeDetailSyncs(
        state, meter, [&f] { return f.freshStore(); },
        [&engine](int id) {
            return settle(engine.syncClassDetailForIdentifier(QString::number(id)));
        });
}

bool bareDetailSync(httplib::Client &client, pt::bench::BareClassDetailStore &store, int id)
{
    const httplib::Headers headers{{"Accept-Encoding", engineAcceptEncoding()},
                                   {APIHelper::TokenHeader.toStdString(), kMemberToken}};
    const auto reply = client.Get("/essentials/classes/" + std::to_string(id), headers);
    if (!reply || reply->status != 200)
        return false;
    const QJsonObject envelope =
        QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).object();
    int rows = 0;
    return store.insert(envelope.value("response").toObject(), &rows) && rows == kDetailRows;
}

void BM_ClassDetailFloor(benchmark::State &state)
{
    Fixture &f = fixture();
    httplib::Client client("127.0.0.1", f.server.port());
    client.set_keep_alive(true);
    QTemporaryDir dir; // this repetition's
    std::optional<pt::bench::BareClassDetailStore> store;
    pt::bench::warmUpOnce("detail floor", [&] {
        constexpr int warmUpClass = 999999;
        serveLargeClass(warmUpClass);
        pt::bench::BareClassDetailStore warmUp(
            dir.filePath(QStringLiteral("warm-up.sqlite3")).toUtf8());
        bareDetailSync(client, warmUp, warmUpClass);
    });
    pt::bench::ThreadCpuMeter meter;
    meter.addThread(kMain, pt::bench::ThreadCpuMeter::currentThreadId());
    timeDetailSyncs(
        state, meter,
        [&] {
            store.emplace(dir.filePath(QStringLiteral("detail.sqlite3")).toUtf8());
            return store->isOpen();
        },
        [&](int id) { return bareDetailSync(client, *store, id); });
}

} // namespace

BENCHMARK(BM_SummarySync)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(BM_BareFloor)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);
// Some 200 pages of 20 ms each: a few seconds a repetition, on both sides.
BENCHMARK(BM_SummarySyncAt20ms)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(BM_BareFloorAt20ms)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);
// A detail sync takes about a hundredth of a second, and one repetition can take half as long
// again as the next when the disk's syncs are slow: enough repetitions that the medians, and so
// the ratio, hold from one run of the bench to the next.
BENCHMARK(BM_ClassDetailSync)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(45);
BENCHMARK(BM_ClassDetailFloor)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(45);

int main(int argc, char **argv)
{
    // Before any connection of either side: the engine and the floor run with the same settings.
    pt::configureSqliteProcess();
    QCoreApplication app(argc, argv);
    // Page lines would only measure the console.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    pt::bench::ComparisonReporter reporter;
    pt::bench::runInterleaved(argc, argv, reporter);
    const std::vector<std::string> cpu{"main_us",    "database_us", "network_us",
                                       "qt_http_us", "threads_us",  "process_us"};
    const std::string what = "Summary sync of " + std::to_string(kClasses) + " classes";
    const pt::bench::ComparisonReporter::Side engine{"engine", "BM_SummarySync"};
    const pt::bench::ComparisonReporter::Side floor{"bare floor", "BM_BareFloor"};
    reporter.printComparison(what, engine, floor);
    reporter.printCounters("CPU per class in microseconds", {engine, floor}, cpu);
    const pt::bench::ComparisonReporter::Side delayedEngine{"engine", "BM_SummarySyncAt20ms"};
    const pt::bench::ComparisonReporter::Side delayedFloor{"bare floor", "BM_BareFloorAt20ms"};
    reporter.printComparison(what + " with 20 ms added to every answer", delayedEngine,
                             delayedFloor);
    reporter.printCounters("CPU per class in microseconds, at 20 ms", {delayedEngine, delayedFloor},
                           cpu);

    const pt::bench::ComparisonReporter::Side detail{"engine", "BM_ClassDetailSync"};
    const pt::bench::ComparisonReporter::Side detailFloor{"bare floor", "BM_ClassDetailFloor"};
    reporter.printComparison("Class detail sync of " + std::to_string(kRoutines) + " routines x " +
                                 std::to_string(kExercises) + " exercises (" +
                                 std::to_string(kDetailRows) + " rows)",
                             detail, detailFloor);
    reporter.printCounters("CPU per row in microseconds, and the threads' wait for a processor",
                           {detail, detailFloor},
                           {"main_us", "database_us", "network_us", "qt_http_us", "threads_us",
                            "process_us", "wait_us"});

    std::printf("\n");
    // No goal on loopback: Qt's HTTP/1 reader and the machine's load move it between 1.0 and
    // 2.1, which no member meets. The goal is the 20 ms line's.
    reporter.printRatio("summary sync on loopback", engine, floor);
    reporter.printRatio("summary sync at 20 ms", delayedEngine, delayedFloor);
    reporter.printRatio("class detail sync", detail, detailFloor, 1.3);
    StorageService::close();
    benchmark::Shutdown();
    return 0;
}
