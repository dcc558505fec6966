#pragma once

#include "Platform/Core/MemoryCache.h"
#include "Platform/Storage/SaveResult.h"
#include "Templates/Essentials/Records/EssentialsExercise.h"
#include "Templates/Essentials/Services/CacheInvalidationDelegate.h"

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
    // A server copy with its exercise and position set.
    pt::SaveResult saveExerciseColumn(const EssentialsExerciseColumnPtr &column);

    // Deletes the stored children that the new list no longer holds; false at the first
    // deletion that fails (no further one is tried).
    bool removeOrphanedExercisesForRoutineIdentifier(const QList<EssentialsExercisePtr> &exercises,
                                                     const QString &routineIdentifier);
    // Gives the new columns their exercise and positions first, so their keys are final.
    bool removeOrphanedExerciseColumnsForExerciseIdentifier(
        const QList<EssentialsExerciseColumnPtr> &columns, const QString &exerciseIdentifier);

    pt::SaveResult deleteExercise(const EssentialsExercisePtr &exercise);
    pt::SaveResult deleteExerciseColumn(const EssentialsExerciseColumnPtr &column);

    static QSet<QString> identifiersForExercises(const QList<EssentialsExercisePtr> &exercises);
    static QSet<QString>
    identifiersForExerciseColumns(const QList<EssentialsExerciseColumnPtr> &columns);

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

    static QString exerciseKey(const QString &id) { return QStringLiteral("exercise_") + id; }
    static QString listKey(const QString &id) { return QStringLiteral("routine_") + id; }

    pt::MemoryCache<QString, EssentialsExercisePtr> m_cache;
    pt::MemoryCache<QString, QList<EssentialsExercisePtr>> m_listCache;
    // Set once while the repositories are built, read by any thread that invalidates.
    std::atomic<CacheInvalidationDelegate *> m_delegate{nullptr};
    pt::NotificationObserver m_memoryWarningObserver;
};
