#pragma once

#include "Templates/Essentials/Records/EssentialsClass.h"

#include <QHash>
#include <QString>

// The stored records under the class tree a detail brings, read with one query per table
// before the tree is saved over them: a record missing here is not stored, and its save
// inserts. Spares the save of a class with hundreds of rows a lookup for each.
struct StoredClassTree
{
    EssentialsClassPtr classRecord;
    QHash<QString, EssentialsRoutinePtr> routines;
    QHash<QString, EssentialsGuidePtr> guides;
    QHash<QString, EssentialsExercisePtr> exercises;
    QHash<QString, EssentialsExerciseColumnPtr> columns;

    // The tree's guides and columns must carry their final identifiers already.
    static StoredClassTree of(const EssentialsClass &detail);
};
