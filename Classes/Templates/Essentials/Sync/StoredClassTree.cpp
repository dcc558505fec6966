#include "Templates/Essentials/Sync/StoredClassTree.h"

#include "Platform/Storage/RecordStore.h"

StoredClassTree StoredClassTree::of(const EssentialsClass &detail)
{
    QStringList routineIds;
    QStringList guideIds;
    QStringList exerciseIds;
    QStringList columnIds;
    if (const auto guide = detail.guide())
        guideIds.append(guide->identifier());
    for (const EssentialsRoutinePtr &routine : detail.routines()) {
        routineIds.append(routine->identifier());
        if (const auto guide = routine->guide())
            guideIds.append(guide->identifier());
        for (const EssentialsExercisePtr &exercise : routine->exercises()) {
            exerciseIds.append(exercise->identifier());
            for (const EssentialsExerciseColumnPtr &column : exercise->columns())
                columnIds.append(column->identifier());
        }
    }
    using pt::RecordStore;
    StoredClassTree stored;
    stored.classRecord = RecordStore::instanceWithPrimaryKey<EssentialsClass>(detail.identifier());
    stored.routines = RecordStore::storedInstancesWithPrimaryKeys<EssentialsRoutine>(routineIds);
    stored.guides = RecordStore::storedInstancesWithPrimaryKeys<EssentialsGuide>(guideIds);
    stored.exercises = RecordStore::storedInstancesWithPrimaryKeys<EssentialsExercise>(exerciseIds);
    stored.columns =
        RecordStore::storedInstancesWithPrimaryKeys<EssentialsExerciseColumn>(columnIds);
    return stored;
}
