// The class detail sync: when to fetch, the fetch of the detail and its playlist, the
// one-transaction save of the tree, and the detail-fetch queue's handler.
#include "Platform/Core/Logging.h"
#include "Platform/Storage/RecordNotifications.h"
#include "Platform/Storage/RecordStore.h"
#include "Platform/Storage/StoreFault.h"
#include "Services/Account/AccountService.h"
#include "Services/Playlist/PlaylistService.h"
#include "Templates/Essentials/API/EssentialsClassAPI.h"
#include "Templates/Essentials/Services/EssentialsClassService.h"
#include "Templates/Essentials/Services/EssentialsClassSummaryService.h"
#include "Templates/Essentials/Services/EssentialsExerciseService.h"
#include "Templates/Essentials/Services/EssentialsGuideService.h"
#include "Templates/Essentials/Services/EssentialsRoutineService.h"
#include "Templates/Essentials/Services/RepositorySupport.h"
#include "Templates/Essentials/Sync/DetailFetchStoreWait.h"
#include "Templates/Essentials/Sync/EssentialsSyncService.h"
#include "Templates/Essentials/Sync/StoredClassTree.h"
#include "Templates/Essentials/Sync/SyncLog.h"

#include <QPointer>
#include <exception>
#include <optional>

namespace {

using Fulfil = pt::Promise<void>::Fulfil;
using Reject = pt::Promise<void>::Reject;
using essentials::isSuccess;

void logException(const std::exception &exception)
{
    pt::SystemLog::write(
        SyncLog::exceptionOccurred.arg(QString::fromUtf8(exception.what()), QString()));
}

// Saves the exercise's columns, then the exercise; false when anything failed. A failed column
// ends the walk over the remaining columns; the exercise is still saved.
bool saveExerciseTree(const EssentialsExercisePtr &exercise, const StoredClassTree &stored)
{
    auto &exercises = EssentialsExerciseService::shared();
    bool ok = true;
    // Const, as every list walked here: a walk over a shared list that is not would copy it.
    const QList<EssentialsExerciseColumnPtr> columns = exercise->columns();
    for (const EssentialsExerciseColumnPtr &column : columns) {
        if (!isSuccess(exercises.saveExerciseColumn(column, stored.columns.value(column.get())))) {
            ok = false;
            break;
        }
    }
    return isSuccess(exercises.saveExerciseInClassTree(
               exercise, stored.exercises.value(exercise->identifier()))) &&
           ok;
}

// Saves one routine with its guide and exercises. `walkOn` turns false when a failure must end
// the walk over the remaining routines.
bool saveRoutineTree(const EssentialsRoutinePtr &routine, const StoredClassTree &stored,
                     bool &walkOn)
{
    bool ok = true;
    if (const auto guide = routine->guide()) {
        if (!isSuccess(EssentialsGuideService::shared().saveGuide(
                guide, stored.guides.value(guide->identifier())))) {
            walkOn = false;
            return false;
        }
    }
    const QList<EssentialsExercisePtr> exercises = routine->exercises();
    for (const EssentialsExercisePtr &exercise : exercises) {
        if (!saveExerciseTree(exercise, stored)) {
            ok = false;
            break;
        }
    }
    if (!exercises.isEmpty())
        EssentialsExerciseService::shared().forgetExerciseListOfRoutine(routine->identifier());
    if (!isSuccess(EssentialsRoutineService::shared().saveRoutine(
            routine, stored.routines.value(routine->identifier())))) {
        walkOn = false;
        return false;
    }
    return ok;
}

// Gives every record of the tree its place (class, routine, exercise and positions from the
// order the server sent), and so the columns and guides their identifiers. A parent's
// identifier is read once for all its children: each read takes the parent's lock.
void placeTree(const EssentialsClass &detail)
{
    const QString classIdentifier = detail.identifier();
    const auto routines = detail.routines();
    for (qsizetype i = 0; i < routines.size(); ++i) {
        const EssentialsRoutinePtr &routine = routines.at(i);
        const QString routineIdentifier = routine->identifier();
        routine->setClassIdentifier(classIdentifier);
        routine->setPosition(quint64(i));
        if (const auto guide = routine->guide())
            guide->setIdentifier(EssentialsGuide::routineGuideIdentifier(routineIdentifier));
        const auto exercises = routine->exercises();
        for (qsizetype j = 0; j < exercises.size(); ++j) {
            const EssentialsExercisePtr &exercise = exercises.at(j);
            exercise->setRoutineIdentifier(routineIdentifier);
            exercise->setClassIdentifier(classIdentifier);
            exercise->setPosition(quint64(j));
            const QString exerciseIdentifier = exercise->identifier();
            const auto columns = exercise->columns();
            for (qsizetype k = 0; k < columns.size(); ++k)
                columns.at(k)->place(exerciseIdentifier, quint64(k));
        }
    }
    if (const auto guide = detail.guide())
        guide->setIdentifier(EssentialsGuide::classGuideIdentifier(classIdentifier));
}

// `storeRefused` turns true when the tree could not be stored because the database takes no
// writes, rather than because of something in the tree.
void saveTree(const EssentialsClassPtr &detail, const PlaylistPtr &playlist, const Fulfil &fulfil,
              const Reject &reject, const std::shared_ptr<bool> &storeRefused)
{
    auto saved = pt::Promise<void>::pending();
    {
        pt::RecordNotificationBatch batch;
        pt::RecordStore::inDatabase([&](pt::Database &database) {
            EssentialsSyncService::savePlaylistInDatabaseFulfillerRejector(
                detail, playlist, database, saved.fulfil, saved.reject);
            if (saved.promise.isRejected())
                *storeRefused = pt::isStoreFault(database.lastError());
        });
    }
    if (saved.promise.isFulfilled())
        fulfil();
    else // refused, or the store is closed and nothing was written
        reject();
}

// The fetched detail, on the main thread.
void handleDetail(const EssentialsClassPtr &detail, const EssentialsClassPtr &stored,
                  bool storedComplete, const Fulfil &fulfil, const Reject &reject,
                  const std::shared_ptr<bool> &storeRefused)
{
    if (!detail) {
        reject();
        return;
    }
    if (stored && storedComplete && stored->serverUpdatedAt() == detail->serverUpdatedAt()) {
        fulfil();
        return;
    }
    const QString playlistIdentifier = detail->playlistIdentifier();
    if (playlistIdentifier.isEmpty()) {
        saveTree(detail, nullptr, fulfil, reject, storeRefused);
        return;
    }
    PlaylistService::shared()
        .fetchPlaylistForIdentifier(playlistIdentifier)
        .then([detail, fulfil, reject, storeRefused](const PlaylistPtr &playlist) {
            if (!playlist) {
                reject();
                return;
            }
            playlist->setArtworkURL(detail->artworkURL());
            saveTree(detail, playlist, fulfil, reject, storeRefused);
        })
        .catchError([reject] { reject(); });
}

} // namespace

pt::Promise<void> EssentialsSyncService::syncClassDetailForIdentifier(const QString &identifier)
{
    return performClassDetailSync(identifier, std::make_shared<bool>(false));
}

pt::Promise<void>
EssentialsSyncService::performClassDetailSync(const QString &identifier,
                                              const std::shared_ptr<bool> &storeRefused)
{
    return pt::Promise<void>([&identifier, &storeRefused](Fulfil fulfil, Reject reject) {
        try {
            EssentialsClassSummaryPtr summary;
            EssentialsClassPtr stored;
            bool entitled = false;
            // One trip to the database queue for the reads, not one each. The class record alone
            // decides: reading its whole tree would cost a query per exercise of a class that is
            // not cached, only for the fetched tree to replace it.
            std::exception_ptr failure;
            pt::RecordStore::inDatabase([&](pt::Database &) {
                try {
                    summary =
                        EssentialsClassSummaryService::shared().summaryWithIdentifier(identifier);
                    stored = pt::RecordStore::instanceWithPrimaryKey<EssentialsClass>(identifier);
                    entitled = AccountService().hasAccountAndValidSubscription();
                } catch (...) {
                    failure = std::current_exception(); // reported on the caller's thread
                }
            });
            if (failure)
                std::rethrow_exception(failure);
            const bool complete = stored && stored->complete();
            // An incomplete class is fetched again for an entitled member, whatever the dates.
            if (!(entitled && !complete) && summary && stored &&
                summary->serverUpdatedAt() == stored->serverUpdatedAt()) {
                fulfil();
                return;
            }
            qCDebug(lcSync).noquote() << SyncLog::starting.arg(identifier);
            // The API's own promise, not the repository's wrapper of it: one hand-over to the
            // main thread less, and the sync drops the error either way.
            EssentialsClassAPI()
                .v1_fetchClass(identifier)
                .then([stored, complete, fulfil, reject,
                       storeRefused](const EssentialsClassPtr &detail) {
                    handleDetail(detail, stored, complete, fulfil, reject, storeRefused);
                })
                .catchError([reject] { reject(); });
            // While the reply is on its way, the save's lookups run once by no identifiers: on a
            // connection that has not made them yet, they prepare their statements now.
            pt::RecordStore::databaseQueue().async([classIdentifier = identifier] {
                StoredClassTree::Listed nothingListed;
                nothingListed.classIdentifier = classIdentifier;
                StoredClassTree::lookUp(nothingListed);
            });
        } catch (const std::exception &exception) {
            logException(exception);
            reject();
        }
    });
}

void EssentialsSyncService::savePlaylistInDatabaseFulfillerRejector(
    const EssentialsClassPtr &detail, const PlaylistPtr &playlist, pt::Database &database,
    const Fulfil &fulfil, const Reject &reject)
{
    if (!database.beginTransaction()) {
        qCWarning(lcSync).noquote() << SyncLog::errorSavingClass;
        reject();
        return;
    }
    // On a rollback the connection's last error tells why the tree was refused: the first
    // failure's, not that of a statement refused after it (SQLite may have ended the
    // transaction by then), nor one left from an earlier block.
    database.setLastError({});
    std::optional<pt::Error> firstFailure;
    bool failed = false;
    const auto fail = [&] {
        failed = true;
        if (!firstFailure)
            firstFailure = database.lastError();
    };

    if (playlist && !PlaylistService::shared().savePlaylist(playlist))
        fail();

    placeTree(*detail);
    const StoredClassTree stored = StoredClassTree::of(*detail);
    // What the server no longer lists goes first, one statement per table; any failure rolls
    // the whole tree back, so the order of the deletes and the saves shows nowhere else.
    auto &exerciseService = EssentialsExerciseService::shared();
    if (!EssentialsRoutineService::shared().deleteRoutines(stored.orphanRoutines))
        fail();
    if (!exerciseService.deleteExercises(stored.orphanExercises))
        fail();
    if (!exerciseService.deleteExerciseColumns(stored.orphanColumns))
        fail();

    const QList<EssentialsRoutinePtr> routines = detail->routines();
    for (const EssentialsRoutinePtr &routine : routines) {
        bool walkOn = true;
        if (!saveRoutineTree(routine, stored, walkOn))
            fail();
        if (!walkOn)
            break;
    }

    if (!isSuccess(EssentialsClassService::shared().saveClass(detail, stored.classRecord)))
        fail();
    if (const auto guide = detail->guide()) {
        if (!isSuccess(EssentialsGuideService::shared().saveGuide(
                guide, stored.guides.value(guide->identifier()))))
            fail();
    }

    if (failed || !database.commit()) {
        if (!failed)
            fail();
        qCWarning(lcSync).noquote() << SyncLog::errorSavingClass;
        database.rollback();
        database.setLastError(*firstFailure);
        reject();
        return;
    }
    fulfil();
}

pt::TaskQueue::Handler EssentialsSyncService::fetchDetailTaskHandler()
{
    return [storeWait = QPointer<DetailFetchStoreWait>(m_storeWait.get())](
               const pt::Task &task, pt::TaskCompletion completion) {
        runDetailFetchTask(task.userInfo.value(QStringLiteral("identifier")).toString(), completion,
                           storeWait);
    };
}

void EssentialsSyncService::runDetailFetchTask(const QString &identifier,
                                               const pt::TaskCompletion &completion,
                                               const QPointer<DetailFetchStoreWait> &storeWait)
{
    try {
        qCDebug(lcSync).noquote() << SyncLog::attempting.arg(identifier);
        if (!EssentialsClassSummaryService::shared().summaryWithIdentifier(identifier)) {
            qCDebug(lcSync).noquote() << SyncLog::abandoning.arg(identifier);
            completion(pt::TaskResult::Abandoned);
            return;
        }
        // The sync answers on the main thread.
        const auto storeRefused = std::make_shared<bool>(false);
        performClassDetailSync(identifier, storeRefused)
            .then([identifier, completion, storeWait] {
                if (storeWait)
                    storeWait->storeTookWrites();
                qCDebug(lcSync).noquote() << SyncLog::completed.arg(identifier);
                completion.inBackground(pt::TaskResult::Done);
            })
            .catchError([identifier, completion, storeWait, storeRefused] {
                // The task is kept, not reported: the queue's worker waits with it, and a
                // failure the store caused does not use up the class's retries.
                if (*storeRefused && storeWait) {
                    storeWait->retryLater([identifier, completion, storeWait] {
                        pt::Dispatch::global([identifier, completion, storeWait] {
                            runDetailFetchTask(identifier, completion, storeWait);
                        });
                    });
                    return;
                }
                qCDebug(lcSync).noquote() << SyncLog::unableToComplete.arg(identifier);
                completion.inBackground(pt::TaskResult::Failed);
            });
    } catch (const std::exception &exception) {
        logException(exception);
        qCDebug(lcSync).noquote() << SyncLog::unableToComplete.arg(identifier);
        completion(pt::TaskResult::Failed);
    }
}
