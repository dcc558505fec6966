#pragma once

#include "Templates/Essentials/Records/EssentialsClass.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// What is stored under the class tree a detail brings, read with one query per table before
// the tree is saved over it: the stored record of each listed one (a listed record missing here
// is not stored, and its save inserts), and the orphans, the stored routines of the class,
// exercises of its routines and columns of its exercises that the tree no longer lists. Spares
// the save of a class with hundreds of rows a lookup for each.
struct StoredClassTree
{
    EssentialsClassPtr classRecord;
    QHash<QString, EssentialsRoutinePtr> routines;
    QHash<QString, EssentialsGuidePtr> guides;
    QHash<QString, EssentialsExercisePtr> exercises;
    // By the tree's column record: a column's key is made afresh each time it is asked for.
    QHash<const EssentialsExerciseColumn *, EssentialsExerciseColumnPtr> columns;

    QList<EssentialsRoutinePtr> orphanRoutines;
    QList<EssentialsExercisePtr> orphanExercises;
    QList<EssentialsExerciseColumnPtr> orphanColumns;

    // The identifiers the lookups go by.
    struct Listed
    {
        QString classIdentifier;
        QStringList routines;
        QStringList guides;
        QStringList exercises;
    };
    // What the lookups found, before it is sorted against the tree's records.
    struct Found
    {
        Listed listed;
        EssentialsClassPtr classRecord;
        QHash<QString, EssentialsGuidePtr> guides;
        QList<EssentialsRoutinePtr> routines;
        QList<EssentialsExercisePtr> exercises;
        QList<EssentialsExerciseColumnPtr> columns;
    };

    // The tree must be placed: its routines, exercises, columns and guides carry their class,
    // parents, positions and identifiers. Runs inside a database block, and makes room among
    // the live instances for the tree's rows that are not stored yet.
    static StoredClassTree of(const EssentialsClass &detail);
    // The same from lookups made earlier in the same transaction; looked up again unless they
    // went by the tree's own identifiers (every guide's among those looked up).
    static StoredClassTree of(const EssentialsClass &detail, Found found);
    // The lookups alone, inside the transaction that saves the tree (or, by no identifiers,
    // to have their statements prepared before it).
    static Found lookUp(Listed listed);
};
