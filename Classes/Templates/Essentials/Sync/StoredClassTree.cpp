#include "Templates/Essentials/Sync/StoredClassTree.h"

#include "Platform/Storage/RecordStore.h"
#include "Templates/Essentials/Services/EssentialsExerciseService.h"

#include <QSet>

namespace {

using pt::RecordStore;

const QString kListed = QStringLiteral("(SELECT value FROM json_each(?))");

// The tree's records of one kind by identifier.
template <typename T> QHash<QString, T> byIdentifier(const QList<T> &records)
{
    QHash<QString, T> found;
    found.reserve(records.size());
    for (const T &record : records)
        found.insert(record->identifier(), record);
    return found;
}

} // namespace

StoredClassTree StoredClassTree::of(const EssentialsClass &detail)
{
    const QString classIdentifier = detail.identifier();
    const QList<EssentialsRoutinePtr> routines = detail.routines();
    QStringList routineIds;
    QStringList guideIds;
    QStringList exerciseIds;
    qsizetype columnCount = 0;
    routineIds.reserve(routines.size());
    guideIds.reserve(routines.size() + 1);
    if (const auto guide = detail.guide())
        guideIds.append(guide->identifier());
    for (const EssentialsRoutinePtr &routine : routines) {
        routineIds.append(routine->identifier());
        if (const auto guide = routine->guide())
            guideIds.append(guide->identifier());
        for (const EssentialsExercisePtr &exercise : routine->exercises()) {
            exerciseIds.append(exercise->identifier());
            columnCount += exercise->columns().size();
        }
    }

    StoredClassTree stored;
    stored.classRecord = RecordStore::instanceWithPrimaryKey<EssentialsClass>(classIdentifier);
    stored.guides = RecordStore::storedInstancesWithPrimaryKeys<EssentialsGuide>(guideIds);

    // Each list is written out once for the queries that bind it.
    const QVariant listedRoutineIds = RecordStore::textList(routineIds);
    const QVariant listedExerciseIds = RecordStore::textList(exerciseIds);
    // A class synced for the first time finds nothing below it: the sets that sort what the
    // queries found are made only when they found something.
    const QList<EssentialsRoutinePtr> storedRoutines =
        RecordStore::instancesWhere<EssentialsRoutine>(
            QStringLiteral("classIdentifier = ? OR identifier IN ") + kListed,
            {classIdentifier, listedRoutineIds});
    // The listed texts drive the index probes and only the rows found are gathered: half the
    // work of "column IN (SELECT value FROM json_each(?))", which first sorts the hundreds of
    // listed texts into a temporary index, and first syncs find nothing.
    const QList<EssentialsExercisePtr> storedExercises =
        RecordStore::instancesWhere<EssentialsExercise>(
            QStringLiteral("rowid IN (SELECT e.rowid FROM json_each(?) AS listed JOIN "
                           "EssentialsExercise AS e ON e.routineIdentifier = listed.value "
                           "UNION ALL SELECT e.rowid FROM json_each(?) AS listed JOIN "
                           "EssentialsExercise AS e ON e.identifier = listed.value)"),
            {listedRoutineIds, listedExerciseIds});
    QSet<QString> listedRoutines;
    if (!storedRoutines.isEmpty() || !storedExercises.isEmpty())
        listedRoutines = QSet<QString>(routineIds.begin(), routineIds.end());
    // A routine is the tree's when listed, an orphan when stored under the class and not listed.
    for (const EssentialsRoutinePtr &routine : storedRoutines) {
        if (listedRoutines.contains(routine->identifier()))
            stored.routines.insert(routine->identifier(), routine);
        else if (routine->classIdentifier() == classIdentifier)
            stored.orphanRoutines.append(routine);
    }
    // An exercise listed under another routine than it is stored under moves with its row; one
    // stored under a listed routine and listed nowhere is an orphan.
    if (!storedExercises.isEmpty()) {
        const QSet<QString> listedExercises(exerciseIds.begin(), exerciseIds.end());
        for (const EssentialsExercisePtr &exercise : storedExercises) {
            if (listedExercises.contains(exercise->identifier()))
                stored.exercises.insert(exercise->identifier(), exercise);
            else if (listedRoutines.contains(exercise->routineIdentifier()))
                stored.orphanExercises.append(exercise);
        }
    }
    // A column's key is made of its exercise and position, so the stored columns of the listed
    // exercises are all the stored rows that the tree's columns can be.
    QHash<QString, EssentialsExerciseColumnPtr> storedColumns =
        byIdentifier(RecordStore::instancesWhere<EssentialsExerciseColumn>(
            QStringLiteral("rowid IN (SELECT c.rowid FROM json_each(?) AS listed JOIN "
                           "EssentialsExerciseColumn AS c ON c.exerciseIdentifier = "
                           "listed.value)"),
            {listedExerciseIds}));
    if (!storedColumns.isEmpty()) {
        for (const EssentialsRoutinePtr &routine : routines) {
            for (const EssentialsExercisePtr &exercise : routine->exercises()) {
                for (const EssentialsExerciseColumnPtr &column : exercise->columns()) {
                    if (const auto found = storedColumns.take(column->identifier()))
                        stored.columns.insert(column.get(), found);
                }
            }
        }
        stored.orphanColumns = storedColumns.values();
    }

    // The rows that are not stored yet become live instances as the save inserts them.
    RecordStore::reserveInstances<EssentialsRoutine>(routineIds.size() - stored.routines.size());
    RecordStore::reserveInstances<EssentialsGuide>(guideIds.size() - stored.guides.size());
    RecordStore::reserveInstances<EssentialsExercise>(exerciseIds.size() - stored.exercises.size());
    RecordStore::reserveInstances<EssentialsExerciseColumn>(columnCount - stored.columns.size());
    // Each saved exercise goes into the exercise cache.
    EssentialsExerciseService::shared().reserveCache(exerciseIds.size());
    return stored;
}
