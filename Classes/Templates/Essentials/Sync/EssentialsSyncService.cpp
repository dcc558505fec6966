#include "Templates/Essentials/Sync/EssentialsSyncService.h"

#include "Platform/Core/AppPaths.h"
#include "Platform/Core/Logging.h"
#include "Platform/Core/RateLimiter.h"
#include "Platform/Storage/RecordNotifications.h"
#include "Platform/Storage/RecordStore.h"
#include "Services/Playlist/PlaylistService.h"
#include "Templates/Essentials/Services/EssentialsClassService.h"
#include "Templates/Essentials/Services/EssentialsClassSummaryService.h"
#include "Templates/Essentials/Services/EssentialsExerciseService.h"
#include "Templates/Essentials/Services/EssentialsGuideService.h"
#include "Templates/Essentials/Services/EssentialsRoutineService.h"
#include "Templates/Essentials/Sync/DetailFetchStoreWait.h"
#include "Templates/Essentials/Sync/SyncLog.h"
#include "Templates/Essentials/Sync/SyncSettings.h"

#include <QDir>
#include <QUuid>
#include <exception>
#include <mutex>
#include <optional>

namespace {

// The line breaks belong to the statements' text.
const QString kStaleDetailsQuery =
    QStringLiteral("SELECT summary.* FROM EssentialsClassSummary AS summary \n"
                   "LEFT OUTER JOIN EssentialsClass \n"
                   "ON summary.identifier = EssentialsClass.identifier \n"
                   "WHERE summary.serverUpdatedAt != EssentialsClass.serverUpdatedAt");
const QString kMissingDetailsQuery =
    QStringLiteral("SELECT summary.* FROM EssentialsClassSummary AS summary \n"
                   "LEFT OUTER JOIN EssentialsClass \n"
                   "ON summary.identifier = EssentialsClass.identifier \n"
                   "WHERE EssentialsClass.identifier IS null \n"
                   "ORDER BY summary.releaseDate DESC");

// The identifiers of the summaries a query selects, in its order. Only the key column is read:
// making a record of every row would hold the database queue, which the first screen's grid
// reads too, for as long again.
QStringList identifiersForQuery(const QString &sql)
{
    QStringList identifiers;
    pt::RecordStore::inDatabase([&](pt::Database &database) {
        pt::SqlStatement statement = database.prepare(sql);
        const int key = int(statement.columnNames().indexOf(QStringLiteral("identifier")));
        while (key >= 0 && statement.step() == pt::SqlStatement::Step::Row)
            identifiers.append(statement.value(key).toString());
    });
    return identifiers;
}

struct PassLines
{
    QString beginning;
    QString complete;
    QString failed;
};

// Runs one pass on the sync queue and keeps the queue until the pass's promise has settled on
// the main thread. The queue's thread waits, never the main thread, so the continuations that
// end the pass are always free to run.
void submitPass(PassLines lines, std::function<pt::Promise<void>()> work,
                std::optional<pt::Promise<void>::Fulfil> fulfil,
                std::optional<pt::Promise<void>::Reject> reject)
{
    EssentialsSyncService::syncQueue().async(
        [lines = std::move(lines), work = std::move(work), fulfil, reject] {
            auto group = std::make_shared<pt::DispatchGroup>();
            group->enter();
            try {
                qCInfo(lcSync).noquote() << lines.beginning;
                work()
                    .then([lines, fulfil, group] {
                        qCInfo(lcSync).noquote() << lines.complete;
                        if (fulfil)
                            (*fulfil)();
                        group->leave();
                    })
                    .catchError([lines, reject, group] {
                        qCWarning(lcSync).noquote() << lines.failed;
                        if (reject)
                            (*reject)();
                        group->leave();
                    });
            } catch (const std::exception &exception) {
                pt::SystemLog::write(
                    SyncLog::exceptionOccurred.arg(QString::fromUtf8(exception.what()), QString()));
                qCWarning(lcSync).noquote() << lines.failed;
                if (reject)
                    (*reject)();
                group->leave();
            }
            while (!group->wait(std::chrono::hours(1))) {
            }
        });
}

} // namespace

EssentialsSyncService &EssentialsSyncService::shared()
{
    // Never released, like the sync queue: its observers and its task queue live in the
    // notification centre and the task worker, which are first built during setUp() and
    // would therefore be torn down before a static instance at exit.
    static EssentialsSyncService *instance = new EssentialsSyncService;
    static std::once_flag setUpOnce;
    std::call_once(setUpOnce, [] { instance->setUp(); });
    return *instance;
}

EssentialsSyncService::EssentialsSyncService() : EssentialsSyncService(Options{}) {}

EssentialsSyncService::EssentialsSyncService(Options options) : m_options(std::move(options)) {}

EssentialsSyncService::~EssentialsSyncService()
{
    m_observers.clear();
}

pt::DispatchQueue &EssentialsSyncService::syncQueue()
{
    // Never released: a pass may still hold it while the process ends.
    static pt::DispatchQueue *queue = new pt::DispatchQueue(SyncQueueLabel);
    return *queue;
}

pt::Promise<void> EssentialsSyncService::afterQueuedPasses()
{
    auto deferred = pt::Promise<void>::pending();
    syncQueue().async([fulfil = deferred.fulfil] { fulfil(); });
    return deferred.promise;
}

void EssentialsSyncService::setUp()
{
    if (m_setUp)
        return;
    m_setUp = true;
    syncQueue();

    m_classService = &EssentialsClassService::shared();
    m_classSummaryService = &EssentialsClassSummaryService::shared();
    m_routineService = &EssentialsRoutineService::shared();
    m_exerciseService = &EssentialsExerciseService::shared();
    m_guideService = &EssentialsGuideService::shared();
    // Its observers download the tracks that a detail sync stores, when the member asks for
    // automatic music downloads.
    PlaylistService::shared();

    auto &center = pt::NotificationCenter::defaultCenter();
    const QVariant summaryClass = QStringLiteral("EssentialsClassSummary");
    const QVariant subscriptionClass = QStringLiteral("Subscription");
    m_observers.push_back(center.addObserver(
        pt::RecordInsertNotification,
        [this](const pt::Notification &n) { handleAddedClassSummary(n); }, summaryClass));
    m_observers.push_back(center.addObserver(
        pt::RecordUpdateNotification,
        [this](const pt::Notification &n) { handleUpdatedClassSummary(n); }, summaryClass));
    for (const QString &name : {pt::RecordInsertNotification, pt::RecordUpdateNotification}) {
        m_observers.push_back(center.addObserver(
            name, [this](const pt::Notification &n) { handleSubscriptionChange(n); },
            subscriptionClass));
    }

    // Detail fetches never outlive the run that queued them; the re-enqueue below puts back
    // those still needed.
    const QString path = m_options.detailQueuePath.isEmpty()
                             ? QDir(pt::AppPaths::documents()).filePath(TaskQueueFileName)
                             : m_options.detailQueuePath;
    pt::TaskQueue::removeFile(path);
    m_detailFetchQueue = std::make_unique<pt::TaskQueue>(
        pt::TaskQueue::Options{.path = path,
                               .clock = m_options.clock,
                               .minimumPollInterval = m_options.minimumPollInterval});
    m_detailFetchQueue->setBackoffAllowed(true);
    m_detailFetchQueue->setInterval(
        std::chrono::seconds(EssentialsSyncSettings::retryIntervalSeconds()));
    m_detailFetchQueue->setRetryWithBackoffByDefault(true);
    m_storeWait = std::make_unique<DetailFetchStoreWait>(
        [queue = m_detailFetchQueue.get()] { return queue->pollPeriod(); });

    // Both queries read every stored summary and the write adds a task for each: with a large
    // catalogue that is a long while, so it runs off the thread that builds the engine (the
    // discover screen's, before its first frame). Tasks queued meanwhile keep their names.
    m_startUpQueue.async([this] { enqueueStaleDetails(); });
    m_detailFetchQueue->setHandler(fetchDetailTaskHandler());
}

void EssentialsSyncService::enqueueStaleDetails()
{
    QStringList identifiers = identifiersForQuery(kStaleDetailsQuery);
    if (EssentialsSyncSettings::prefetchDetails())
        identifiers += identifiersForQuery(kMissingDetailsQuery);
    enqueueDetailFetches(identifiers);
}

pt::Promise<void> EssentialsSyncService::sync(bool force)
{
    return pt::Promise<void>([force](Fulfil fulfil, Reject reject) {
        if (force) {
            _syncRejector(fulfil, reject);
            return;
        }
        const bool started = pt::RateLimiter::shared().execute(
            RateLimiterName, double(EssentialsSyncSettings::rateLimitSeconds()),
            [&] { _syncRejector(fulfil, reject); });
        // A declined start is a catalogue synced recently enough: nothing to wait for.
        if (!started)
            fulfil();
    });
}

void EssentialsSyncService::_syncRejector(const Fulfil &fulfil, const Reject &reject)
{
    const QString syncIdentifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // Decided now: a sync started behind another keeps the kind it had when it started.
    const bool initial =
        EssentialsSyncSettings::allowInitialMode() &&
        !EssentialsClassSummaryService::shared().latestUpdatedAtForClassSummary().has_value();
    submitPrimarySyncWithIdentifierInitialFulfillReject(syncIdentifier, initial, fulfil, reject);
    submitArchivedSyncWithIdentifierInitial(syncIdentifier, initial);
    if (!initial)
        submitInitialRecoverySyncWithIdentifier(syncIdentifier);
}

void EssentialsSyncService::submitPrimarySyncWithIdentifierInitialFulfillReject(
    const QString &syncIdentifier, bool initial, const Fulfil &fulfil, const Reject &reject)
{
    PassLines lines{SyncLog::beginningPrimary.arg(syncIdentifier, initial ? QStringLiteral("YES")
                                                                          : QStringLiteral("NO")),
                    SyncLog::completePrimary.arg(syncIdentifier),
                    SyncLog::failedPrimary.arg(syncIdentifier)};
    submitPass(
        std::move(lines),
        [initial] { return performSyncIsSubsequentPartial(primaryPages(initial), false); }, fulfil,
        reject);
}

void EssentialsSyncService::submitArchivedSyncWithIdentifierInitial(const QString &syncIdentifier,
                                                                    bool initial)
{
    if (initial)
        return;
    PassLines lines{SyncLog::beginningArchived.arg(syncIdentifier),
                    SyncLog::completeArchived.arg(syncIdentifier),
                    SyncLog::failedArchived.arg(syncIdentifier)};
    submitPass(
        std::move(lines), [] { return archivedSync(); }, std::nullopt, std::nullopt);
}

void EssentialsSyncService::submitInitialRecoverySyncWithIdentifier(const QString &syncIdentifier)
{
    PassLines lines{SyncLog::beginningRecovery.arg(syncIdentifier),
                    SyncLog::completeRecovery.arg(syncIdentifier),
                    SyncLog::failedRecovery.arg(syncIdentifier)};
    submitPass(
        std::move(lines), [] { return performSyncIsSubsequentPartial(recoveryPages(), false); },
        std::nullopt, std::nullopt);
}

// Background detail fetches and the observers that queue them.

pt::Promise<void>
EssentialsSyncService::syncClassDetailForIdentifierInBackground(const QString &identifier,
                                                                bool background)
{
    if (!background)
        return syncClassDetailForIdentifier(identifier);
    return pt::Promise<void>([this, &identifier](Fulfil fulfil, Reject) {
        enqueueDetailFetches({identifier});
        fulfil();
    });
}

void EssentialsSyncService::enqueueDetailFetches(const QStringList &identifiers)
{
    QList<pt::TaskRequest> requests;
    for (const QString &identifier : identifiers) {
        qCDebug(lcSync).noquote() << SyncLog::enqueuing.arg(identifier);
        if (identifier.isEmpty())
            continue;
        // A name already queued is left as it is.
        requests.append(
            pt::TaskRequest{.name = identifier,
                            .userInfo = {{QStringLiteral("identifier"), identifier}},
                            .availableAt = std::nullopt, // due at once
                            .maxRetries = EssentialsSyncSettings::retryAttempts(),
                            .retryWithBackoff = true});
    }
    if (m_detailFetchQueue && !requests.isEmpty())
        m_detailFetchQueue->enqueueInBackground(requests);
}

void EssentialsSyncService::handleAddedClassSummary(const pt::Notification &notification)
{
    if (!EssentialsSyncSettings::prefetchDetails())
        return;
    QStringList identifiers;
    for (const auto &summary : pt::RecordNotices::instancesOf<EssentialsClassSummary>(notification))
        identifiers.append(summary->identifier());
    enqueueDetailFetches(identifiers);
}

void EssentialsSyncService::handleUpdatedClassSummary(const pt::Notification &notification)
{
    handleAddedClassSummary(notification);
}

void EssentialsSyncService::handleSubscriptionChange(const pt::Notification &)
{
    if (!EssentialsSyncSettings::prefetchDetails() || !m_classService)
        return;
    enqueueDetailFetches(m_classService->identifiersForIncompleteClasses());
}
