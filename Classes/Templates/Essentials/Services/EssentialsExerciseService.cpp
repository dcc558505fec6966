/*
 * Reads, caches, saves and deletes exercises and their columns. A read goes from the store through
 * attachColumns into the caches. Each save or delete drops the exercise's own entry and its
 * routine's list, and passUp hands the routine identifier to the delegate so the cached routine
 * and class above drop too. saveExerciseInClassTree skips that chain, so its caller must call
 * forgetExerciseListOfRoutine once a routine's exercises are saved. Batch deletes run one
 * statement and then clear the caches through the forgetDeleted callbacks.
 */
#include "Templates/Essentials/Services/EssentialsExerciseService.h"

#include "Platform/Core/MemoryWarning.h"
#include "Platform/Storage/RecordStore.h"
#include "Templates/Essentials/Services/EssentialsLogging.h"
#include "Templates/Essentials/Services/RepositorySupport.h"

EssentialsExerciseService &EssentialsExerciseService::shared()
{
    static EssentialsExerciseService instance;
    return instance;
}

EssentialsExerciseService::EssentialsExerciseService()
{
    // The observer token is kept in a member so the registration lasts as long as the service; the
    // lambda captures this, which is safe only because the instance is a function-local static
    // that lives for the process.
    m_memoryWarningObserver = pt::NotificationCenter::defaultCenter().addObserver(
        pt::MemoryWarning::notificationName, [this](const pt::Notification &) { memoryWarning(); });
}

void EssentialsExerciseService::memoryWarning()
{
    m_cache.clear();
    m_listCache.clear();
}

void EssentialsExerciseService::passUp(const QString &routineIdentifier)
{
    // The delegate is read atomically because any thread may invalidate; while none is set,
    // nothing is passed up and only this service's caches change.
    if (CacheInvalidationDelegate *delegate = m_delegate.load())
        delegate->invalidate(routineIdentifier);
}

void EssentialsExerciseService::attachColumns(const EssentialsExercisePtr &exercise)
{
    // Columns come from the store on each call; they are never cached on their own, only as part
    // of a cached exercise.
    exercise->setColumns(exerciseColumnsWithExerciseIdentifier(exercise->identifier()));
}

QList<EssentialsExercisePtr>
EssentialsExerciseService::exercisesWithRoutineIdentifier(const QString &routineIdentifier)
{
    // An empty identifier answers an empty list without touching the cache or the store.
    if (routineIdentifier.isEmpty())
        return {};
    // A hit returns the list as it was cached, with the columns that were attached when it was
    // first read.
    if (auto cached = m_listCache.object(listKey(routineIdentifier)))
        return *cached;
    qCDebug(lcEssentials) << "Retrieving EssentialsExercises for routine identifier"
                          << routineIdentifier;
    const auto exercises = pt::RecordStore::instancesWhere<EssentialsExercise>(
        QStringLiteral("routineIdentifier = ? ORDER BY position ASC"), {routineIdentifier});
    for (const EssentialsExercisePtr &exercise : exercises)
        attachColumns(exercise);
    // Caching the list also drops the routine's old list and passes the routine up. So every
    // uncached read invalidates the cached routine and class above as well.
    cacheExercisesForRoutineIdentifier(exercises, routineIdentifier);
    return exercises;
}

void EssentialsExerciseService::cacheExercisesForRoutineIdentifier(
    const QList<EssentialsExercisePtr> &exercises, const QString &routineIdentifier)
{
    qCDebug(lcEssentials) << "Caching EssentialsExercises for EssentialsRoutine"
                          << routineIdentifier;
    // A cached routine or class may still hold an older list: drop them before this one goes in.
    invalidateCacheForExercisesWithRoutineIdentifier(routineIdentifier);
    essentials::cacheUntilRollback(m_listCache, listKey(routineIdentifier), exercises);
}

QList<EssentialsExerciseColumnPtr>
EssentialsExerciseService::exerciseColumnsWithExerciseIdentifier(const QString &exerciseIdentifier)
{
    if (exerciseIdentifier.isEmpty())
        return {};
    return pt::RecordStore::instancesWhere<EssentialsExerciseColumn>(
        QStringLiteral("exerciseIdentifier = ? ORDER BY position ASC"), {exerciseIdentifier});
}

EssentialsExercisePtr EssentialsExerciseService::exerciseWithIdentifier(const QString &identifier)
{
    if (identifier.isEmpty())
        return nullptr;
    // A hit returns the exercise with the columns attached at the time it was cached; later column
    // saves do not refresh it here.
    if (auto cached = m_cache.object(exerciseKey(identifier))) {
        qCDebug(lcEssentials) << "Retrieving (cached) EssentialsExercises with identifier"
                              << identifier;
        return *cached;
    }
    qCDebug(lcEssentials) << "Retrieving EssentialsExercises with identifier" << identifier;
    auto exercise = pt::RecordStore::instanceWithPrimaryKey<EssentialsExercise>(identifier);
    if (exercise) {
        // Columns go on before caching, so every cached exercise carries them.
        attachColumns(exercise);
        cacheExercise(exercise);
    }
    return exercise;
}

EssentialsExerciseColumnPtr
EssentialsExerciseService::exerciseColumnWithIdentifier(const QString &identifier)
{
    if (identifier.isEmpty())
        return nullptr;
    return pt::RecordStore::instanceWithPrimaryKey<EssentialsExerciseColumn>(identifier);
}

void EssentialsExerciseService::cacheExercise(const EssentialsExercisePtr &exercise)
{
    const QString identifier = exercise->identifier();
    qCDebug(lcEssentials).nospace() << "Caching EssentialsExercises with identifier " << identifier
                                    << " (Routine: " << exercise->routineIdentifier()
                                    << ", Class: " << exercise->classIdentifier() << ")";
    // An exercise with no identifier is logged but neither cached nor invalidated.
    if (identifier.isEmpty())
        return;
    // Dropping the old entry and the routine's list first (and passing the routine up) keeps a
    // cached routine or class from holding an older copy of this exercise.
    invalidateCacheForExercise(exercise);
    essentials::cacheUntilRollback(m_cache, exerciseKey(identifier), exercise);
}

void EssentialsExerciseService::invalidateCacheForExercise(const EssentialsExercisePtr &exercise)
{
    if (!exercise)
        return;
    qCDebug(lcEssentials) << "Invalidating EssentialsExercise cache:" << exercise->identifier();
    m_cache.remove(exerciseKey(exercise->identifier()));
    // Uses the exercise's current routine identifier; a list under a routine it has left is not
    // touched here.
    invalidateCacheForExercisesWithRoutineIdentifier(exercise->routineIdentifier());
}

void EssentialsExerciseService::invalidateCacheForExercisesWithRoutineIdentifier(
    const QString &routineIdentifier)
{
    qCDebug(lcEssentials) << "Invalidating EssentialsExercise cache for routine:"
                          << routineIdentifier;
    m_listCache.remove(listKey(routineIdentifier));
    passUp(routineIdentifier);
}

void EssentialsExerciseService::invalidateCacheForExerciseIdentifier(
    const QString &exerciseIdentifier)
{
    // The lookup may read the exercise from the store and cache it, which already invalidates,
    // before it is invalidated again. An unknown identifier changes nothing.
    if (auto exercise = exerciseWithIdentifier(exerciseIdentifier))
        invalidateCacheForExercise(exercise);
}

pt::SaveResult EssentialsExerciseService::saveExercise(const EssentialsExercisePtr &exercise)
{
    const QString identifier = exercise->identifier();
    qCDebug(lcEssentials) << "Saving EssentialsExercise" << identifier;
    const EssentialsExercisePtr stored =
        pt::RecordStore::instanceWithPrimaryKey<EssentialsExercise>(identifier);
    // Read before applyServerChanges, so recache still knows the routine the stored exercise was
    // in before the server copy was applied.
    const QString storedRoutine = stored ? stored->routineIdentifier() : QString();
    // The stored object is updated and saved when one exists; otherwise the server copy itself is
    // inserted.
    const EssentialsExercisePtr target = stored ? stored : exercise;
    if (stored)
        stored->applyServerChanges(*exercise);
    const pt::SaveResult result = pt::RecordStore::save(target);
    // Both the target's routine and the server copy's routine are invalidated and passed up. For
    // example, an exercise moving from routine A to B drops B's list here, and the old routine's
    // list is dropped in recache.
    invalidateCacheForExercise(target);
    invalidateCacheForExercisesWithRoutineIdentifier(exercise->routineIdentifier());
    recache(target, storedRoutine, result);
    return result;
}

pt::SaveResult
EssentialsExerciseService::saveExerciseInClassTree(const EssentialsExercisePtr &exercise,
                                                   const EssentialsExercisePtr &stored)
{
    qCDebug(lcEssentials) << "Saving EssentialsExercise" << exercise->identifier();
    const QString storedRoutine = stored ? stored->routineIdentifier() : QString();
    const EssentialsExercisePtr target = stored ? stored : exercise;
    if (stored)
        stored->applyServerChanges(*exercise);
    const QString identifier = target->identifier();
    Q_ASSERT(exerciseKey(identifier) == identifier); // cached by the key its save hashed
    // The tree save caches by the bare identifier and passes nothing up; the routine and class
    // saves that follow refresh those caches.
    const pt::SaveResult result = essentials::saveAndCacheByKey(m_cache, identifier, target);
    // The routine's list goes once for all its exercises (forgetExerciseListOfRoutine); one
    // that moved here leaves its old routine's list now.
    if (!storedRoutine.isEmpty() && storedRoutine != target->routineIdentifier())
        m_listCache.remove(listKey(storedRoutine));
    return result;
}

void EssentialsExerciseService::forgetExerciseListOfRoutine(const QString &routineIdentifier)
{
    m_listCache.remove(listKey(routineIdentifier));
}

void EssentialsExerciseService::recache(const EssentialsExercisePtr &saved,
                                        const QString &storedRoutineIdentifier,
                                        pt::SaveResult result)
{
    const QString routine = saved->routineIdentifier();
    // Removed again after the save, so a list cached between the invalidation and the save does
    // not survive.
    m_listCache.remove(listKey(routine));
    // An exercise that moved to another routine leaves the old routine's list as well.
    if (!storedRoutineIdentifier.isEmpty() && storedRoutineIdentifier != routine)
        m_listCache.remove(listKey(storedRoutineIdentifier));
    cacheSaved(saved, result);
}

void EssentialsExerciseService::cacheSaved(const EssentialsExercisePtr &saved,
                                           pt::SaveResult result)
{
    const QString key = exerciseKey(saved->identifier());
    // Only a successful save is cached; a failed one leaves no entry, so the next read goes back
    // to the store.
    if (essentials::isSuccess(result))
        essentials::cacheUntilRollback(m_cache, key, saved); // replaces the entry
    else
        m_cache.remove(key);
}

pt::SaveResult
EssentialsExerciseService::saveExerciseColumn(const EssentialsExerciseColumnPtr &column)
{
    // Looks up the stored column by identifier, then saves as the two-argument form does.
    return saveExerciseColumn(
        column,
        pt::RecordStore::instanceWithPrimaryKey<EssentialsExerciseColumn>(column->identifier()));
}

pt::SaveResult
EssentialsExerciseService::saveExerciseColumn(const EssentialsExerciseColumnPtr &column,
                                              const EssentialsExerciseColumnPtr &stored)
{
    qCDebug(lcEssentials) << "Saving EssentialsExerciseColumn" << column->identifier();
    EssentialsExerciseColumnPtr target = stored;
    // When a stored column exists, the server fields are applied onto it; otherwise the new column
    // is inserted as given. No cache is touched because columns are never cached alone.
    if (target)
        target->applyServerChanges(*column);
    else
        target = column;
    return pt::RecordStore::save(target);
}

QSet<QString>
EssentialsExerciseService::identifiersForExercises(const QList<EssentialsExercisePtr> &exercises)
{
    QSet<QString> identifiers;
    // Duplicate identifiers collapse into one entry of the set.
    for (const auto &exercise : exercises)
        identifiers.insert(exercise->identifier());
    return identifiers;
}

QSet<QString> EssentialsExerciseService::identifiersForExerciseColumns(
    const QList<EssentialsExerciseColumnPtr> &columns)
{
    QSet<QString> identifiers;
    for (const auto &column : columns)
        identifiers.insert(column->identifier());
    return identifiers;
}

bool EssentialsExerciseService::removeOrphanedExercisesForRoutineIdentifier(
    const QList<EssentialsExercisePtr> &exercises, const QString &routineIdentifier)
{
    // The routine identifier and the kept list select the stored exercises that are no longer
    // held. Only those removed records reach the callback, which clears their caches.
    return essentials::removeChildrenNotKept(
        QStringLiteral("routineIdentifier"), {routineIdentifier}, exercises,
        [this](const QList<EssentialsExercisePtr> &removed) {
            qCDebug(lcEssentials)
                << "Removing" << removed.size() << "orphaned EssentialsExercise records";
            forgetDeleted(removed);
        });
}

bool EssentialsExerciseService::removeOrphanedExerciseColumnsForExerciseIdentifier(
    const QList<EssentialsExerciseColumnPtr> &columns, const QString &exerciseIdentifier)
{
    // Positions follow list order from zero; for example, three columns get positions 0, 1 and 2
    // under this exercise before the orphans are chosen.
    quint64 position = 0;
    for (const auto &column : columns)
        column->place(exerciseIdentifier, position++);
    return essentials::removeChildrenNotKept(
        QStringLiteral("exerciseIdentifier"), {exerciseIdentifier}, columns,
        [this](const QList<EssentialsExerciseColumnPtr> &removed) { forgetDeleted(removed); });
}

bool EssentialsExerciseService::deleteExercises(const QList<EssentialsExercisePtr> &exercises)
{
    return essentials::removeAll(
        exercises, [this](const QList<EssentialsExercisePtr> &removed) { forgetDeleted(removed); });
}

bool EssentialsExerciseService::deleteExerciseColumns(
    const QList<EssentialsExerciseColumnPtr> &columns)
{
    return essentials::removeAll(
        columns,
        [this](const QList<EssentialsExerciseColumnPtr> &removed) { forgetDeleted(removed); });
}

void EssentialsExerciseService::forgetDeleted(const QList<EssentialsExercisePtr> &removed)
{
    // The exercise and its routine's list leave the caches, and the routine and class above.
    QSet<QString> routines;
    for (const EssentialsExercisePtr &exercise : removed) {
        // Each removed exercise leaves the cache. Its routines are collected in a set, so a
        // routine losing several exercises is invalidated and passed up once.
        m_cache.remove(exerciseKey(exercise->identifier()));
        routines.insert(exercise->routineIdentifier());
    }
    for (const QString &routine : std::as_const(routines))
        invalidateCacheForExercisesWithRoutineIdentifier(routine);
}

void EssentialsExerciseService::forgetDeleted(const QList<EssentialsExerciseColumnPtr> &removed)
{
    // The exercises that lost columns leave the caches with their routines' lists, read
    // together rather than one by one.
    QSet<QString> owners;
    for (const EssentialsExerciseColumnPtr &column : removed)
        owners.insert(column->exerciseIdentifier());
    // No owners means no store read and no invalidation.
    if (owners.isEmpty())
        return;
    // One store read for all owning exercises instead of one lookup each.
    const auto stored =
        pt::RecordStore::storedInstancesWithPrimaryKeys<EssentialsExercise>(owners.values());
    for (const QString &owner : std::as_const(owners)) {
        // The entry is dropped even when the owner is no longer stored. Only stored owners also
        // drop their routine's list and pass it up.
        m_cache.remove(exerciseKey(owner));
        if (const EssentialsExercisePtr exercise = stored.value(owner))
            invalidateCacheForExercise(exercise);
    }
}

pt::SaveResult EssentialsExerciseService::deleteExercise(const EssentialsExercisePtr &exercise)
{
    qCDebug(lcEssentials) << "Deleting EssentialsExercise" << exercise->identifier();
    // The lookup may load and cache the stored exercise; the invalidation after the removal drops
    // that entry again.
    EssentialsExercisePtr stored = exerciseWithIdentifier(exercise->identifier());
    const pt::SaveResult result = pt::RecordStore::remove(stored ? stored : exercise);
    // Invalidates by the argument's routine identifier, not the stored record's.
    invalidateCacheForExercise(exercise);
    return result;
}

pt::SaveResult
EssentialsExerciseService::deleteExerciseColumn(const EssentialsExerciseColumnPtr &column)
{
    EssentialsExerciseColumnPtr stored = exerciseColumnWithIdentifier(column->identifier());
    const pt::SaveResult result = pt::RecordStore::remove(stored ? stored : column);
    // Goes through the owning exercise's lookup, which may read it from the store, to drop it and
    // its routine's list.
    invalidateCacheForExerciseIdentifier(column->exerciseIdentifier());
    return result;
}
