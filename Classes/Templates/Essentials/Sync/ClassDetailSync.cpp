// The class detail sync: when to fetch, the fetch of the detail and its playlist, the
// one-transaction save of the tree, and the detail-fetch queue's handler.
#include "Platform/Core/Logging.h"
#include "Platform/Storage/RecordNotifications.h"
#include "Platform/Storage/RecordStore.h"
#include "Services/Account/AccountService.h"
#include "Services/Playlist/PlaylistService.h"
#include "Templates/Essentials/Services/EssentialsClassService.h"
#include "Templates/Essentials/Services/EssentialsClassSummaryService.h"
#include "Templates/Essentials/Services/EssentialsExerciseService.h"
#include "Templates/Essentials/Services/EssentialsGuideService.h"
#include "Templates/Essentials/Services/EssentialsRoutineService.h"
#include "Templates/Essentials/Services/RepositorySupport.h"
#include "Templates/Essentials/Sync/EssentialsSyncService.h"
#include "Templates/Essentials/Sync/SyncLog.h"

#include <exception>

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
bool saveExerciseTree(const EssentialsExercisePtr &exercise, const EssentialsRoutinePtr &routine,
                      quint64 position)
{
    auto &exercises = EssentialsExerciseService::shared();
    bool ok = true;
    const QString exerciseIdentifier = exercise->identifier();
    exercise->setRoutineIdentifier(routine->identifier());
    exercise->setClassIdentifier(routine->classIdentifier());
    exercise->setPosition(position);
    const auto columns = exercise->columns();
    if (!exercises.removeOrphanedExerciseColumnsForExerciseIdentifier(columns, exerciseIdentifier))
        ok = false;
    for (qsizetype k = 0; k < columns.size(); ++k) {
        const auto &column = columns.at(k);
        column->setExerciseIdentifier(exerciseIdentifier);
        column->setPosition(quint64(k));
        if (!isSuccess(exercises.saveExerciseColumn(column))) {
            ok = false;
            break;
        }
    }
    return isSuccess(exercises.saveExercise(exercise)) && ok;
}

// Saves one routine with its guide and exercises. `walkOn` turns false when a failure must end
// the walk over the remaining routines.
bool saveRoutineTree(const EssentialsRoutinePtr &routine, const QString &classIdentifier,
                     quint64 position, bool &walkOn)
{
    auto &exercises = EssentialsExerciseService::shared();
    bool ok = true;
    routine->setClassIdentifier(classIdentifier);
    routine->setPosition(position);
    if (const auto guide = routine->guide()) {
        guide->setIdentifier(EssentialsGuide::routineGuideIdentifier(routine->identifier()));
        if (!isSuccess(EssentialsGuideService::shared().saveGuide(guide))) {
            walkOn = false;
            return false;
        }
    }
    const auto list = routine->exercises();
    if (!exercises.removeOrphanedExercisesForRoutineIdentifier(list, routine->identifier()))
        ok = false;
    for (qsizetype j = 0; j < list.size(); ++j) {
        if (!saveExerciseTree(list.at(j), routine, quint64(j))) {
            ok = false;
            break;
        }
    }
    if (!isSuccess(EssentialsRoutineService::shared().saveRoutine(routine))) {
        walkOn = false;
        return false;
    }
    return ok;
}

void saveTree(const EssentialsClassPtr &detail, const PlaylistPtr &playlist, const Fulfil &fulfil,
              const Reject &reject)
{
    bool ran = false;
    {
        pt::RecordNotificationBatch batch;
        pt::RecordStore::inDatabase([&](pt::Database &database) {
            ran = true;
            EssentialsSyncService::savePlaylistInDatabaseFulfillerRejector(
                detail, playlist, database, fulfil, reject);
        });
    }
    if (!ran) // the store is closed: nothing was written
        reject();
}

// The fetched detail, on the main thread.
void handleDetail(const EssentialsClassPtr &detail, const EssentialsClassPtr &stored,
                  bool storedComplete, const Fulfil &fulfil, const Reject &reject)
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
        saveTree(detail, nullptr, fulfil, reject);
        return;
    }
    PlaylistService::shared()
        .fetchPlaylistForIdentifier(playlistIdentifier)
        .then([detail, fulfil, reject](const PlaylistPtr &playlist) {
            if (!playlist) {
                reject();
                return;
            }
            playlist->setArtworkURL(detail->artworkURL());
            saveTree(detail, playlist, fulfil, reject);
        })
        .catchError([reject] { reject(); });
}

} // namespace

pt::Promise<void> EssentialsSyncService::syncClassDetailForIdentifier(const QString &identifier)
{
    return performClassDetailSync(identifier);
}

pt::Promise<void> EssentialsSyncService::performClassDetailSync(const QString &identifier)
{
    return pt::Promise<void>([&identifier](Fulfil fulfil, Reject reject) {
        try {
            const auto summary =
                EssentialsClassSummaryService::shared().summaryWithIdentifier(identifier);
            const auto stored = EssentialsClassService::shared().classWithIdentifier(identifier);
            const bool entitled = AccountService().hasAccountAndValidSubscription();
            const bool complete = stored && stored->complete();
            // An incomplete class is fetched again for an entitled member, whatever the dates.
            if (!(entitled && !complete) && summary && stored &&
                summary->serverUpdatedAt() == stored->serverUpdatedAt()) {
                fulfil();
                return;
            }
            qCDebug(lcSync).noquote() << SyncLog::starting.arg(identifier);
            EssentialsClassService::shared()
                .fetchClassDetailsForIdentifier(identifier)
                .then([stored, complete, fulfil, reject](const EssentialsClassPtr &detail) {
                    handleDetail(detail, stored, complete, fulfil, reject);
                })
                .catchError([reject] { reject(); });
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
    bool failed = false;
    const QString classIdentifier = detail->identifier();

    if (playlist && !PlaylistService::shared().savePlaylist(playlist))
        failed = true;

    const auto routines = detail->routines();
    if (!EssentialsRoutineService::shared().removeOrphanedRoutinesForClassIdentifier(
            routines, classIdentifier))
        failed = true;
    // Positions always come from the order the server sent.
    for (qsizetype i = 0; i < routines.size(); ++i) {
        bool walkOn = true;
        if (!saveRoutineTree(routines.at(i), classIdentifier, quint64(i), walkOn))
            failed = true;
        if (!walkOn)
            break;
    }

    if (!isSuccess(EssentialsClassService::shared().saveClass(detail)))
        failed = true;
    if (const auto guide = detail->guide()) {
        guide->setIdentifier(EssentialsGuide::classGuideIdentifier(classIdentifier));
        if (!isSuccess(EssentialsGuideService::shared().saveGuide(guide)))
            failed = true;
    }

    if (failed || !database.commit()) {
        qCWarning(lcSync).noquote() << SyncLog::errorSavingClass;
        database.rollback();
        reject();
        return;
    }
    fulfil();
}

pt::TaskQueue::Handler EssentialsSyncService::fetchDetailTaskHandler()
{
    return [](const pt::Task &task, pt::TaskCompletion completion) {
        const QString identifier = task.userInfo.value(QStringLiteral("identifier")).toString();
        try {
            qCDebug(lcSync).noquote() << SyncLog::attempting.arg(identifier);
            if (!EssentialsClassSummaryService::shared().summaryWithIdentifier(identifier)) {
                qCDebug(lcSync).noquote() << SyncLog::abandoning.arg(identifier);
                completion(pt::TaskResult::Abandoned);
                return;
            }
            performClassDetailSync(identifier)
                .then([identifier, completion] {
                    qCDebug(lcSync).noquote() << SyncLog::completed.arg(identifier);
                    completion(pt::TaskResult::Done);
                })
                .catchError([identifier, completion] {
                    qCDebug(lcSync).noquote() << SyncLog::unableToComplete.arg(identifier);
                    completion(pt::TaskResult::Failed);
                });
        } catch (const std::exception &exception) {
            logException(exception);
            qCDebug(lcSync).noquote() << SyncLog::unableToComplete.arg(identifier);
            completion(pt::TaskResult::Failed);
        }
    };
}
