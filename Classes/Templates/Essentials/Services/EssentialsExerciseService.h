#pragma once

#include "Platform/Core/MemoryCache.h"
#include "Platform/Storage/SaveResult.h"
#include "Templates/Essentials/Records/EssentialsExercise.h"
#include "Templates/Essentials/Services/CacheInvalidationDelegate.h"
#include "Templates/Essentials/Services/RepositoryCacheLimits.h"

#include <QSet>
#include <atomic>

// Exercises and their columns. Exercises are cached one by one ("exercise_<id>") and as the
// list of a routine ("routine_<id>"), each with its columns attached; columns are not cached.
// Every change to an exercise is passed up the invalidation chain, because the cached routine
// and class carry the exercise list. A memory warning empties both caches.
class EssentialsExerciseService
{
public:
    static EssentialsExerciseService &shared();

    // The routine's exercises in position order with their columns; empty for no identifier.
    QList<EssentialsExercisePtr> exercisesWithRoutineIdentifier(const QString &routineIdentifier);
    // Read from the store every time.
    QList<EssentialsExerciseColumnPtr>
    exerciseColumnsWithExerciseIdentifier(const QString &exerciseIdentifier);
    EssentialsExercisePtr exerciseWithIdentifier(const QString &identifier);
    EssentialsExerciseColumnPtr exerciseColumnWithIdentifier(const QString &identifier);

    // A server copy with its routine, class, position and columns set.
    pt::SaveResult saveExercise(const EssentialsExercisePtr &exercise);
    // The same for the detail sync, which saves a class's whole tree at once: the stored
    // exercise as the caller already looked it up (nothing: none is stored), the routine and
    // class caches left to the saves of the routine and class, which follow, and the routine's
    // exercise list to forgetExerciseListOfRoutine once the routine's exercises are saved.
    pt::SaveResult saveExerciseInClassTree(const EssentialsExercisePtr &exercise,
                                           const EssentialsExercisePtr &stored);
    void forgetExerciseListOfRoutine(const QString &routineIdentifier);
    // A server copy with its exercise and position set.
    pt::SaveResult saveExerciseColumn(const EssentialsExerciseColumnPtr &column);
    // The same, with the stored column as the caller already looked it up.
    pt::SaveResult saveExerciseColumn(const EssentialsExerciseColumnPtr &column,
                                      const EssentialsExerciseColumnPtr &stored);

    // Deletes the stored children that the new list no longer holds, in one statement; false
    // when that fails (then none is deleted).
    bool removeOrphanedExercisesForRoutineIdentifier(const QList<EssentialsExercisePtr> &exercises,
                                                     const QString &routineIdentifier);
    // Gives the new columns their exercise and positions first, so their keys are final.
    bool removeOrphanedExerciseColumnsForExerciseIdentifier(
        const QList<EssentialsExerciseColumnPtr> &columns, const QString &exerciseIdentifier);
    pt::SaveResult deleteExercise(const EssentialsExercisePtr &exercise);
    pt::SaveResult deleteExerciseColumn(const EssentialsExerciseColumnPtr &column);
    // The two above for stored records, in one statement each; false when it fails (none
    // deleted).
    bool deleteExercises(const QList<EssentialsExercisePtr> &exercises);
    bool deleteExerciseColumns(const QList<EssentialsExerciseColumnPtr> &columns);

    static QSet<QString> identifiersForExercises(const QList<EssentialsExercisePtr> &exercises);
    static QSet<QString>
    identifiersForExerciseColumns(const QList<EssentialsExerciseColumnPtr> &columns);

    // Room in the exercise cache for a class tree's worth of saved exercises.
    void reserveCache(qsizetype exercises) { m_cache.reserve(exercises); }
    void cacheExercise(const EssentialsExercisePtr &exercise);
    void cacheExercisesForRoutineIdentifier(const QList<EssentialsExercisePtr> &exercises,
                                            const QString &routineIdentifier);
    void invalidateCacheForExercise(const EssentialsExercisePtr &exercise);
    void invalidateCacheForExercisesWithRoutineIdentifier(const QString &routineIdentifier);
    void invalidateCacheForExerciseIdentifier(const QString &exerciseIdentifier);

    void memoryWarning();

    // The routine repository; it outlives nothing here (all repositories live for the process).
    void setInvalidationDelegate(CacheInvalidationDelegate *delegate) { m_delegate = delegate; }
    CacheInvalidationDelegate *invalidationDelegate() const { return m_delegate; }

private:
    EssentialsExerciseService();

    void attachColumns(const EssentialsExercisePtr &exercise);
    void passUp(const QString &routineIdentifier);
    // The exercise that was saved over `stored` (or inserted) leaves the caches; on success it
    // is cached again.
    void recache(const EssentialsExercisePtr &saved, const QString &storedRoutineIdentifier,
                 pt::SaveResult result);
    // Caches the saved exercise on success; drops its entry otherwise.
    void cacheSaved(const EssentialsExercisePtr &saved, pt::SaveResult result);
    // What deleteExercise and deleteExerciseColumn do after the statement, for records deleted
    // together.
    void forgetDeleted(const QList<EssentialsExercisePtr> &removed);
    void forgetDeleted(const QList<EssentialsExerciseColumnPtr> &removed);

    // Each cache holds one kind, so the identifier is the key: a save builds no key text.
    static QString exerciseKey(const QString &id) { return id; }
    static QString listKey(const QString &routineIdentifier) { return routineIdentifier; }

    pt::MemoryCache<QString, EssentialsExercisePtr> m_cache{
        essentials::cacheOfAtMost(essentials::cacheLimits::exercises)};
    pt::MemoryCache<QString, QList<EssentialsExercisePtr>> m_listCache{
        essentials::cacheOfAtMost(essentials::cacheLimits::exerciseLists)};
    // Set once while the repositories are built, read by any thread that invalidates.
    std::atomic<CacheInvalidationDelegate *> m_delegate{nullptr};
    pt::NotificationObserver m_memoryWarningObserver;
};
