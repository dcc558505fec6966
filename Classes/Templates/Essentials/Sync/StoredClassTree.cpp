#include "Templates/Essentials/Sync/StoredClassTree.h"

#include "Platform/Storage/RecordStore.h"
#include "Templates/Essentials/Services/EssentialsExerciseService.h"

#include <QSet>
#include <algorithm>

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

// The tree's identifiers, and how many columns it holds.
StoredClassTree::Listed listedBy(const EssentialsClass &detail, qsizetype &columnCount)
{
    StoredClassTree::Listed listed;
    listed.classIdentifier = detail.identifier();
    const QList<EssentialsRoutinePtr> routines = detail.routines();
    columnCount = 0;
    listed.routines.reserve(routines.size());
    listed.guides.reserve(routines.size() + 1);
    if (const auto guide = detail.guide())
        listed.guides.append(guide->identifier());
    for (const EssentialsRoutinePtr &routine : routines) {
        listed.routines.append(routine->identifier());
        if (const auto guide = routine->guide())
            listed.guides.append(guide->identifier());
        const QList<EssentialsExercisePtr> exercises = routine->exercises(); // const: no copy
        for (const EssentialsExercisePtr &exercise : exercises) {
            listed.exercises.append(exercise->identifier());
            columnCount += exercise->columns().size();
        }
    }
    return listed;
}

// Whether lookups by `looked` found all that lookups by the tree's own identifiers would: the
// same class, routines and exercises (the orphans depend on them), and every guide of the tree,
// which both list in the tree's order.
bool covers(const StoredClassTree::Listed &looked, const StoredClassTree::Listed &tree)
{
    if (looked.classIdentifier != tree.classIdentifier || looked.routines != tree.routines ||
        looked.exercises != tree.exercises)
        return false;
    auto next = looked.guides.cbegin();
    for (const QString &guide : tree.guides) {
        next = std::find(next, looked.guides.cend(), guide);
        if (next == looked.guides.cend())
            return false;
        ++next;
    }
    return true;
}

// What the lookups found, sorted against the tree: `treeGuides` are the tree's own guides
// (the lookups may have gone by more), `columnCount` the tree's columns.
StoredClassTree sortedAgainst(const EssentialsClass &detail, StoredClassTree::Found found,
                              const QStringList &treeGuides, qsizetype columnCount)
{
    const StoredClassTree::Listed &ids = found.listed;
    const QString &classIdentifier = ids.classIdentifier;

    StoredClassTree stored;
    stored.classRecord = std::move(found.classRecord);
    stored.guides = std::move(found.guides);
    // A class synced for the first time finds nothing below it: the sets that sort what the
    // queries found are made only when they found something.
    QSet<QString> listedRoutines;
    if (!found.routines.isEmpty() || !found.exercises.isEmpty())
        listedRoutines = QSet<QString>(ids.routines.begin(), ids.routines.end());
    // A routine is the tree's when listed, an orphan when stored under the class and not listed.
    for (const EssentialsRoutinePtr &routine : std::as_const(found.routines)) {
        if (listedRoutines.contains(routine->identifier()))
            stored.routines.insert(routine->identifier(), routine);
        else if (routine->classIdentifier() == classIdentifier)
            stored.orphanRoutines.append(routine);
    }
    // An exercise listed under another routine than it is stored under moves with its row; one
    // stored under a listed routine and listed nowhere is an orphan.
    if (!found.exercises.isEmpty()) {
        const QSet<QString> listedExercises(ids.exercises.begin(), ids.exercises.end());
        for (const EssentialsExercisePtr &exercise : std::as_const(found.exercises)) {
            if (listedExercises.contains(exercise->identifier()))
                stored.exercises.insert(exercise->identifier(), exercise);
            else if (listedRoutines.contains(exercise->routineIdentifier()))
                stored.orphanExercises.append(exercise);
        }
    }
    if (!found.columns.isEmpty()) {
        QHash<QString, EssentialsExerciseColumnPtr> storedColumns = byIdentifier(found.columns);
        const QList<EssentialsRoutinePtr> routines = detail.routines();
        for (const EssentialsRoutinePtr &routine : routines) {
            const QList<EssentialsExercisePtr> exercises = routine->exercises();
            for (const EssentialsExercisePtr &exercise : exercises) {
                const QList<EssentialsExerciseColumnPtr> columns = exercise->columns();
                for (const EssentialsExerciseColumnPtr &column : columns) {
                    if (const auto match = storedColumns.take(column->identifier()))
                        stored.columns.insert(column.get(), match);
                }
            }
        }
        stored.orphanColumns = storedColumns.values();
    }

    // The rows that are not stored yet become live instances as the save inserts them. Guides
    // may have been looked up for more identifiers than the tree holds.
    qsizetype storedGuides = 0;
    if (!stored.guides.isEmpty()) {
        for (const QString &guide : treeGuides)
            storedGuides += stored.guides.contains(guide) ? 1 : 0;
    }
    RecordStore::reserveInstances<EssentialsRoutine>(ids.routines.size() - stored.routines.size());
    RecordStore::reserveInstances<EssentialsGuide>(treeGuides.size() - storedGuides);
    RecordStore::reserveInstances<EssentialsExercise>(ids.exercises.size() -
                                                      stored.exercises.size());
    RecordStore::reserveInstances<EssentialsExerciseColumn>(columnCount - stored.columns.size());
    // Each saved exercise goes into the exercise cache.
    EssentialsExerciseService::shared().reserveCache(ids.exercises.size());
    return stored;
}

} // namespace

StoredClassTree::Found StoredClassTree::lookUp(Listed listed)
{
    Found found;
    found.classRecord =
        RecordStore::instanceWithPrimaryKey<EssentialsClass>(listed.classIdentifier);
    found.guides = RecordStore::storedInstancesWithPrimaryKeys<EssentialsGuide>(listed.guides);

    // Each list is written out once for the queries that bind it.
    const QVariant listedRoutineIds = RecordStore::textList(listed.routines);
    const QVariant listedExerciseIds = RecordStore::textList(listed.exercises);
    found.routines = RecordStore::instancesWhere<EssentialsRoutine>(
        QStringLiteral("classIdentifier = ? OR identifier IN ") + kListed,
        {listed.classIdentifier, listedRoutineIds});
    // The listed texts drive the index probes and only the rows found are gathered: half the
    // work of "column IN (SELECT value FROM json_each(?))", which first sorts the hundreds of
    // listed texts into a temporary index, and first syncs find nothing.
    found.exercises = RecordStore::instancesWhere<EssentialsExercise>(
        QStringLiteral("rowid IN (SELECT e.rowid FROM json_each(?) AS listed JOIN "
                       "EssentialsExercise AS e ON e.routineIdentifier = listed.value "
                       "UNION ALL SELECT e.rowid FROM json_each(?) AS listed JOIN "
                       "EssentialsExercise AS e ON e.identifier = listed.value)"),
        {listedRoutineIds, listedExerciseIds});
    // A column's key is made of its exercise and position, so the stored columns of the listed
    // exercises are all the stored rows that the tree's columns can be.
    found.columns = RecordStore::instancesWhere<EssentialsExerciseColumn>(
        QStringLiteral("rowid IN (SELECT c.rowid FROM json_each(?) AS listed JOIN "
                       "EssentialsExerciseColumn AS c ON c.exerciseIdentifier = "
                       "listed.value)"),
        {listedExerciseIds});
    found.listed = std::move(listed);
    return found;
}

StoredClassTree StoredClassTree::of(const EssentialsClass &detail)
{
    qsizetype columnCount = 0;
    Found found = lookUp(listedBy(detail, columnCount));
    const QStringList treeGuides = found.listed.guides;
    return sortedAgainst(detail, std::move(found), treeGuides, columnCount);
}

StoredClassTree StoredClassTree::of(const EssentialsClass &detail, Found found)
{
    qsizetype columnCount = 0;
    Listed listed = listedBy(detail, columnCount);
    const QStringList treeGuides = listed.guides;
    if (!covers(found.listed, listed))
        found = lookUp(std::move(listed));
    return sortedAgainst(detail, std::move(found), treeGuides, columnCount);
}
