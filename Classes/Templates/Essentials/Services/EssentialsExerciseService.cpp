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
    if (CacheInvalidationDelegate *delegate = m_delegate.load())
        delegate->invalidate(routineIdentifier);
}

void EssentialsExerciseService::attachColumns(const EssentialsExercisePtr &exercise)
{
    exercise->setColumns(exerciseColumnsWithExerciseIdentifier(exercise->identifier()));
}

QList<EssentialsExercisePtr>
EssentialsExerciseService::exercisesWithRoutineIdentifier(const QString &routineIdentifier)
{
    if (routineIdentifier.isEmpty())
        return {};
    if (auto cached = m_listCache.object(listKey(routineIdentifier)))
        return *cached;
    qCDebug(lcEssentials) << "Retrieving EssentialsExercises for routine identifier"
                          << routineIdentifier;
    const auto exercises = pt::RecordStore::instancesWhere<EssentialsExercise>(
        QStringLiteral("routineIdentifier = ? ORDER BY position ASC"), {routineIdentifier});
    for (const EssentialsExercisePtr &exercise : exercises)
        attachColumns(exercise);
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
    if (auto cached = m_cache.object(exerciseKey(identifier))) {
        qCDebug(lcEssentials) << "Retrieving (cached) EssentialsExercises with identifier"
                              << identifier;
        return *cached;
    }
    qCDebug(lcEssentials) << "Retrieving EssentialsExercises with identifier" << identifier;
    auto exercise = pt::RecordStore::instanceWithPrimaryKey<EssentialsExercise>(identifier);
    if (exercise) {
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
    if (identifier.isEmpty())
        return;
    invalidateCacheForExercise(exercise);
    essentials::cacheUntilRollback(m_cache, exerciseKey(identifier), exercise);
}

void EssentialsExerciseService::invalidateCacheForExercise(const EssentialsExercisePtr &exercise)
{
    if (!exercise)
        return;
    qCDebug(lcEssentials) << "Invalidating EssentialsExercise cache:" << exercise->identifier();
    m_cache.remove(exerciseKey(exercise->identifier()));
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
    if (auto exercise = exerciseWithIdentifier(exerciseIdentifier))
        invalidateCacheForExercise(exercise);
}

pt::SaveResult EssentialsExerciseService::saveExercise(const EssentialsExercisePtr &exercise)
{
    const QString identifier = exercise->identifier();
    qCDebug(lcEssentials) << "Saving EssentialsExercise" << identifier;
    EssentialsExercisePtr target =
        pt::RecordStore::instanceWithPrimaryKey<EssentialsExercise>(identifier);
    if (target)
        target->applyServerChanges(*exercise);
    else
        target = exercise;
    const pt::SaveResult result = pt::RecordStore::save(target);
    invalidateCacheForExercise(target);
    invalidateCacheForExercisesWithRoutineIdentifier(exercise->routineIdentifier());
    if (essentials::isSuccess(result))
        essentials::cacheUntilRollback(m_cache, exerciseKey(target->identifier()), target);
    return result;
}

pt::SaveResult
EssentialsExerciseService::saveExerciseColumn(const EssentialsExerciseColumnPtr &column)
{
    const QString identifier = column->identifier();
    qCDebug(lcEssentials) << "Saving EssentialsExerciseColumn" << identifier;
    EssentialsExerciseColumnPtr target =
        pt::RecordStore::instanceWithPrimaryKey<EssentialsExerciseColumn>(identifier);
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
    const QSet<QString> orphans =
        identifiersForExercises(exercisesWithRoutineIdentifier(routineIdentifier)) -
        identifiersForExercises(exercises);
    qCDebug(lcEssentials) << "Removing" << orphans.size() << "orphaned EssentialsExercise records";
    for (const QString &identifier : orphans) {
        const auto orphan = exerciseWithIdentifier(identifier);
        if (orphan && !essentials::isSuccess(deleteExercise(orphan)))
            return false;
    }
    return true;
}

bool EssentialsExerciseService::removeOrphanedExerciseColumnsForExerciseIdentifier(
    const QList<EssentialsExerciseColumnPtr> &columns, const QString &exerciseIdentifier)
{
    quint64 position = 0;
    for (const auto &column : columns) {
        column->setExerciseIdentifier(exerciseIdentifier);
        column->setPosition(position++);
    }
    const QSet<QString> orphans =
        identifiersForExerciseColumns(exerciseColumnsWithExerciseIdentifier(exerciseIdentifier)) -
        identifiersForExerciseColumns(columns);
    for (const QString &identifier : orphans) {
        const auto orphan = exerciseColumnWithIdentifier(identifier);
        if (orphan && !essentials::isSuccess(deleteExerciseColumn(orphan)))
            return false;
    }
    return true;
}

pt::SaveResult EssentialsExerciseService::deleteExercise(const EssentialsExercisePtr &exercise)
{
    qCDebug(lcEssentials) << "Deleting EssentialsExercise" << exercise->identifier();
    EssentialsExercisePtr stored = exerciseWithIdentifier(exercise->identifier());
    const pt::SaveResult result = pt::RecordStore::remove(stored ? stored : exercise);
    invalidateCacheForExercise(exercise);
    return result;
}

pt::SaveResult
EssentialsExerciseService::deleteExerciseColumn(const EssentialsExerciseColumnPtr &column)
{
    EssentialsExerciseColumnPtr stored = exerciseColumnWithIdentifier(column->identifier());
    const pt::SaveResult result = pt::RecordStore::remove(stored ? stored : column);
    invalidateCacheForExerciseIdentifier(column->exerciseIdentifier());
    return result;
}
