/*
 * Reads routines from the record store with their exercises and guide attached, caches single
 * routines by identifier, and saves, deletes and invalidates them. Saves, deletes and
 * invalidations hand the routine's class identifier to passUp, which forwards it to the delegate
 * above. The constructor registers this service as the exercise service's delegate, so exercise
 * invalidations arrive through invalidate and travel the same way. Batch deletions run as one
 * statement through the support helpers, and forgetDeleted then clears the caches.
 */
#include "Templates/Essentials/Services/EssentialsRoutineService.h"

#include "Platform/Storage/RecordStore.h"
#include "Templates/Essentials/Services/EssentialsExerciseService.h"
#include "Templates/Essentials/Services/EssentialsGuideService.h"
#include "Templates/Essentials/Services/RepositorySupport.h"

EssentialsRoutineService &EssentialsRoutineService::shared()
{
    static EssentialsRoutineService instance;
    return instance;
}

EssentialsRoutineService::EssentialsRoutineService()
{
    // This runs on the first call to shared(), so exercise invalidations reach this service only
    // once it has been built.
    EssentialsExerciseService::shared().setInvalidationDelegate(this);
}

void EssentialsRoutineService::passUp(const QString &classIdentifier)
{
    // The delegate is read atomically because invalidations may come from any thread; with none
    // set, the invalidation stops here.
    if (CacheInvalidationDelegate *delegate = m_delegate.load())
        delegate->invalidate(classIdentifier);
}

void EssentialsRoutineService::attachChildren(const EssentialsRoutinePtr &routine)
{
    // The exercises and guide come through their own services and caches; the guide's identifier
    // is derived from the routine's identifier.
    const QString identifier = routine->identifier();
    routine->setExercises(
        EssentialsExerciseService::shared().exercisesWithRoutineIdentifier(identifier));
    routine->setGuide(
        EssentialsGuideService::shared().guideWithIdentifier(routineGuideIdentifier(identifier)));
}

QList<EssentialsRoutinePtr>
EssentialsRoutineService::routinesWithClassIdentifier(const QString &classIdentifier)
{
    if (classIdentifier.isEmpty())
        return {};
    // Routines come straight from the store, not the routine cache, and each gets its children
    // attached: a class of three routines makes three exercise lookups and three guide lookups.
    const auto routines = pt::RecordStore::instancesWhere<EssentialsRoutine>(
        QStringLiteral("classIdentifier = ? ORDER BY position ASC"), {classIdentifier});
    for (const EssentialsRoutinePtr &routine : routines)
        attachChildren(routine);
    return routines;
}

EssentialsRoutinePtr EssentialsRoutineService::routineWithIdentifier(const QString &identifier)
{
    if (identifier.isEmpty())
        return nullptr;
    if (auto cached = m_cache.object(cacheKey(identifier)))
        return *cached;
    auto routine = pt::RecordStore::instanceWithPrimaryKey<EssentialsRoutine>(identifier);
    if (!routine)
        return nullptr;
    attachChildren(routine);
    // Re-reads the stored routine only to pass its class identifier to the delegate, so the class
    // above hears of this routine before the freshly read copy is cached.
    invalidate(identifier);
    // The entry is dropped again if a surrounding transaction rolls back.
    essentials::cacheUntilRollback(m_cache, cacheKey(identifier), routine);
    return routine;
}

pt::SaveResult EssentialsRoutineService::saveRoutine(const EssentialsRoutinePtr &routine)
{
    // The live instance is the cached one when there is one; its children need not be read,
    // since the server copy's replace them.
    return saveRoutine(
        routine, pt::RecordStore::instanceWithPrimaryKey<EssentialsRoutine>(routine->identifier()));
}

pt::SaveResult EssentialsRoutineService::saveRoutine(const EssentialsRoutinePtr &routine,
                                                     const EssentialsRoutinePtr &stored)
{
    const QString identifier = routine->identifier();
    EssentialsRoutinePtr target = stored;
    // A stored routine takes the server's changes and stays the instance that is saved and cached;
    // otherwise the server copy is inserted.
    if (target)
        target->applyServerChanges(*routine);
    else
        target = routine;
    Q_ASSERT(cacheKey(identifier) == identifier); // cached by the key its save hashed
    const pt::SaveResult result = essentials::saveAndCacheByKey(m_cache, identifier, target);
    // Uses the class identifier as it stands after the merge, and the class is told whatever the
    // save's result.
    passUp(target->classIdentifier());
    return result;
}

QSet<QString>
EssentialsRoutineService::identifiersForRoutines(const QList<EssentialsRoutinePtr> &routines)
{
    QSet<QString> identifiers;
    for (const auto &routine : routines)
        identifiers.insert(routine->identifier());
    return identifiers;
}

bool EssentialsRoutineService::removeOrphanedRoutinesForClassIdentifier(
    const QList<EssentialsRoutinePtr> &routines, const QString &classIdentifier)
{
    // An empty class identifier deletes nothing and reports success.
    if (classIdentifier.isEmpty())
        return true;
    // Deletes the rows of this class whose identifier is not among the kept routines. For example,
    // with A, B and C stored and A and C kept, only B goes, and forgetDeleted then clears B's
    // entries.
    return essentials::removeChildrenNotKept(
        QStringLiteral("classIdentifier"), {classIdentifier}, routines,
        [this](const QList<EssentialsRoutinePtr> &removed) { forgetDeleted(removed); });
}

bool EssentialsRoutineService::deleteRoutines(const QList<EssentialsRoutinePtr> &routines)
{
    // An empty list returns true without running a statement.
    return essentials::removeAll(
        routines, [this](const QList<EssentialsRoutinePtr> &removed) { forgetDeleted(removed); });
}

void EssentialsRoutineService::forgetDeleted(const QList<EssentialsRoutinePtr> &removed)
{
    // The routine and its guide leave the caches, and the class above them.
    QSet<QString> classes;
    for (const EssentialsRoutinePtr &routine : removed) {
        const QString identifier = routine->identifier();
        m_cache.remove(cacheKey(identifier));
        EssentialsGuideService::shared().invalidateGuideWithIdentifier(
            routineGuideIdentifier(identifier));
        classes.insert(routine->classIdentifier());
    }
    for (const QString &classIdentifier : std::as_const(classes))
        passUp(classIdentifier);
}

pt::SaveResult EssentialsRoutineService::deleteRoutine(const EssentialsRoutinePtr &routine)
{
    const QString identifier = routine->identifier();
    // Goes through the cache, reading and caching from the store on a miss, so the removal acts on
    // the live instance when there is one; a store read there also passes the class up.
    EssentialsRoutinePtr stored = routineWithIdentifier(identifier);
    const EssentialsRoutinePtr target = stored ? stored : routine;
    const pt::SaveResult result = pt::RecordStore::remove(target);
    // Also drops the entry the lookup may just have created, and the guide's entry with it, so
    // neither outlives the row.
    m_cache.remove(cacheKey(identifier));
    EssentialsGuideService::shared().invalidateGuideWithIdentifier(
        routineGuideIdentifier(identifier));
    passUp(target->classIdentifier());
    return result;
}

void EssentialsRoutineService::invalidate(const QString &routineIdentifier)
{
    m_cache.remove(cacheKey(routineIdentifier));
    const auto stored =
        pt::RecordStore::instanceWithPrimaryKey<EssentialsRoutine>(routineIdentifier);
    // A routine that is no longer stored passes an empty class identifier up.
    passUp(stored ? stored->classIdentifier() : QString());
}
