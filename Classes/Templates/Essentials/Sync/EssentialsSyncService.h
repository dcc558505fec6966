#pragma once

#include "Platform/Core/Dispatch.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Promise.h"
#include "Platform/Storage/TaskQueue/TaskQueue.h"
#include "Services/Playlist/Playlist.h"
#include "Templates/Essentials/Records/EssentialsClass.h"
#include "Templates/Essentials/Records/EssentialsClassSummary.h"

#include <QList>
#include <QPointer>
#include <chrono>
#include <memory>
#include <vector>

namespace pt {
class Database;
}

class DetailFetchStoreWait;
class EssentialsClassService;
class EssentialsClassSummaryService;
class EssentialsExerciseService;
class EssentialsGuideService;
class EssentialsRoutineService;

// The content sync engine. The summary sync keeps the stored class list in step with the
// server through three passes (primary, archived, recovery) that run one after another on one
// process-wide serial queue; each pass holds that queue until its promise has settled on the
// main thread, so passes of successive syncs never overlap. The class detail sync fetches one
// class with its routines, exercises, columns, guides and playlist and stores the tree in one
// transaction; background detail syncs go through a persistent task queue that starts empty
// on every run.
//
//     EssentialsSyncService::shared().sync(true).then([] { ... });
//     EssentialsSyncService::shared().syncClassDetailForIdentifier("7").then([] { ... });
//
// Nothing here ever makes the main thread wait for the sync queue. Errors are logged, never
// handed to callers: every promise carries no value and rejects with nothing.
class EssentialsSyncService
{
public:
    static inline const QString TaskQueueFileName =
        QStringLiteral("EssentialsSyncService_TaskQueue.sqlite3");
    static inline const QString SyncQueueLabel =
        QStringLiteral("com.pulsetide.EssentialsClassService");
    static inline const QString RateLimiterName = QStringLiteral("EssentialsSyncService_sync");

    struct Options
    {
        QString detailQueuePath{};    // the Documents folder's queue file when empty
        pt::TaskQueue::Clock clock{}; // the system clock when unset
        std::chrono::milliseconds minimumPollInterval{1000};
    };

    // Built on first use in two phases: the instance exists before setUp() reaches back into
    // the repositories and the task queue, and callers on other threads wait for both.
    static EssentialsSyncService &shared();

    // Phase one: nothing that can reach back into the engine. Tests build their own engines.
    EssentialsSyncService();
    explicit EssentialsSyncService(Options options);
    ~EssentialsSyncService();
    EssentialsSyncService(const EssentialsSyncService &) = delete;
    EssentialsSyncService &operator=(const EssentialsSyncService &) = delete;

    // Phase two, once: observers, the detail-fetch queue made anew in its file, the start-up
    // re-enqueue, and last the queue's handler, so no task runs against a half-built engine.
    // The re-enqueue's queries and its write run on a queue of the engine's own, after setUp
    // returns: over a large catalogue they would hold the first screen's thread.
    void setUp();

    // A summary sync. Unforced, it starts only when no sync started within
    // "sync_ratelimit_seconds"; a declined start fulfils at once. The promise follows the
    // primary pass; the archived and recovery passes that follow never touch it.
    pt::Promise<void> sync(bool force);

    // Fetches and stores a class detail unless the stored one is current; fulfilled when it
    // was stored or found current.
    pt::Promise<void> syncClassDetailForIdentifier(const QString &identifier);
    // background: queues a detail fetch (unless one of that name is queued) and fulfils.
    pt::Promise<void> syncClassDetailForIdentifierInBackground(const QString &identifier,
                                                               bool background);
    // The detail-fetch queue's execution block; it holds a task whose tree the store refused
    // until the store takes writes again (see DetailFetchStoreWait.h).
    pt::TaskQueue::Handler fetchDetailTaskHandler();

    void handleAddedClassSummary(const pt::Notification &notification);
    void handleUpdatedClassSummary(const pt::Notification &notification);
    void handleSubscriptionChange(const pt::Notification &notification);

    pt::TaskQueue &detailFetchQueue() { return *m_detailFetchQueue; }

    // The serial queue every pass runs on; created once and never released.
    static pt::DispatchQueue &syncQueue();
    // Fulfils once every pass queued before the call has ended (on the main thread).
    static pt::Promise<void> afterQueuedPasses();

    // The sorted page without the entries that share its boundary date (the last entry's
    // update time, or release date in initial mode), when the page is full and limit > 1.
    static QList<EssentialsClassSummaryPtr>
    stripTrailingDuplicateDatesWithLimit(const QList<EssentialsClassSummaryPtr> &sortedPage,
                                         quint32 limit, bool initial);
    // One second earlier in initial mode, one second later otherwise.
    static QDateTime nextDateInitial(const QDateTime &date, bool initial);

    // The position and rules one pass's pages carry from page to page (SummaryPaging.cpp).
    struct PageChain;
    // The pages of a primary pass (by update time, or by release date for an initial sync) and
    // of the recovery pass (by release date).
    static std::shared_ptr<PageChain> primaryPages(bool initial);
    static std::shared_ptr<PageChain> recoveryPages();
    // One page of the chain and every page it leads to (see the paging rules in the .cpp).
    static pt::Promise<void> performSyncIsSubsequentPartial(const std::shared_ptr<PageChain> &chain,
                                                            bool subsequentPartial);
    static pt::Promise<void>
    performSyncShouldLimitResultSizeIsSubsequentPartial(const std::shared_ptr<PageChain> &chain,
                                                        bool limited, bool subsequentPartial);
    static pt::Promise<void> archivedSync();

    // Stores a fetched class tree (and its playlist) in one transaction on `database`, which
    // must be the connection of the running database block; rolls back on any failure.
    static void savePlaylistInDatabaseFulfillerRejector(const EssentialsClassPtr &detail,
                                                        const PlaylistPtr &playlist,
                                                        pt::Database &database,
                                                        const pt::Promise<void>::Fulfil &fulfil,
                                                        const pt::Promise<void>::Reject &reject);

private:
    using Fulfil = pt::Promise<void>::Fulfil;
    using Reject = pt::Promise<void>::Reject;

    static void _syncRejector(const Fulfil &fulfil, const Reject &reject);
    static void submitPrimarySyncWithIdentifierInitialFulfillReject(const QString &syncIdentifier,
                                                                    bool initial,
                                                                    const Fulfil &fulfil,
                                                                    const Reject &reject);
    static void submitArchivedSyncWithIdentifierInitial(const QString &syncIdentifier,
                                                        bool initial);
    static void submitInitialRecoverySyncWithIdentifier(const QString &syncIdentifier);

    // `storeRefused` turns true when the fetched tree could not be stored because the database
    // takes no writes.
    static pt::Promise<void> performClassDetailSync(const QString &identifier,
                                                    const std::shared_ptr<bool> &storeRefused);
    static void runDetailFetchTask(const QString &identifier, const pt::TaskCompletion &completion,
                                   const QPointer<DetailFetchStoreWait> &storeWait);
    // One write to the detail queue's file for all of them: a launch over a large catalogue
    // queues every stale class at once.
    void enqueueDetailFetches(const QStringList &identifiers);
    void enqueueStaleDetails();

    const Options m_options;
    bool m_setUp = false;
    EssentialsClassService *m_classService = nullptr;
    EssentialsClassSummaryService *m_classSummaryService = nullptr;
    EssentialsRoutineService *m_routineService = nullptr;
    EssentialsExerciseService *m_exerciseService = nullptr;
    EssentialsGuideService *m_guideService = nullptr;
    std::unique_ptr<pt::TaskQueue> m_detailFetchQueue;
    // After the queue: goes first, so no wait of a held task outlives what it reads.
    std::unique_ptr<DetailFetchStoreWait> m_storeWait;
    std::vector<pt::NotificationObserver> m_observers;
    // Runs the start-up re-enqueue off the caller's thread. Declared last: going first, it
    // finishes that work while the detail queue is still there.
    pt::DispatchQueue m_startUpQueue{QStringLiteral("com.pulsetide.EssentialsSyncService.startUp")};
};
