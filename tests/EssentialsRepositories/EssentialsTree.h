/*
 * Builds unsaved class trees from plain specs and writes one through the routine, exercise, guide
 * and class services. makeClass fills the fixed publication fields, so tests vary only
 * identifiers, titles and structure. It leaves positions, parent identifiers and guide identifiers
 * unset; saveTree stamps them while it walks the tree. Within one database transaction, saveTree
 * first deletes stored children the new lists no longer name. It then saves each child before the
 * record that lists it, and commits or rolls back at the end.
 */
#pragma once

#include "Platform/Storage/Database.h"
#include "Platform/Storage/RecordStore.h"
#include "Templates/Essentials/Records/EssentialsClass.h"
#include "Templates/Essentials/Services/EssentialsClassService.h"
#include "Templates/Essentials/Services/EssentialsExerciseService.h"
#include "Templates/Essentials/Services/EssentialsGuideService.h"
#include "Templates/Essentials/Services/EssentialsRoutineService.h"

#include <QTimeZone>

// Unsaved class trees as the server sends them, and the write of one tree through the
// repositories in one transaction, in the order the detail sync uses.
namespace tree {

// Each text in columns becomes one column record whose value is that text, in list order; column
// identifiers are not set here.
struct ExerciseSpec
{
    QString id;
    QStringList columns;
};

struct RoutineSpec
{
    QString id;
    QList<ExerciseSpec> exercises;
    QString guideTitle; // empty: no guide
};

inline EssentialsClassPtr makeClass(const QString &id, const QList<RoutineSpec> &routines,
                                    const QString &title = QStringLiteral("Class"))
{
    auto record = pt::RecordStore::make<EssentialsClass>();
    record->setIdentifier(id);
    record->setTitle(title);
    record->setStatus(QStringLiteral("PUBLISHED"));
    record->setProgramIdentifier(QStringLiteral("11"));
    // One fixed UTC instant serves as release, creation and update time, so stored values compare
    // equal between saves of the same tree.
    const QDateTime date(QDate(2015, 3, 1), QTime(8, 0), QTimeZone::utc());
    record->setReleaseDate(date);
    record->setServerCreatedAt(date);
    record->setServerUpdatedAt(date);
    QList<EssentialsRoutinePtr> routineRecords;
    for (const RoutineSpec &spec : routines) {
        auto routine = pt::RecordStore::make<EssentialsRoutine>();
        routine->setIdentifier(spec.id);
        routine->setTitle(QStringLiteral("Routine ") + spec.id);
        if (!spec.guideTitle.isEmpty()) {
            auto guide = pt::RecordStore::make<EssentialsGuide>();
            guide->setTitle(spec.guideTitle);
            routine->setGuide(guide);
        }
        QList<EssentialsExercisePtr> exercises;
        for (const ExerciseSpec &exerciseSpec : spec.exercises) {
            auto exercise = pt::RecordStore::make<EssentialsExercise>();
            exercise->setIdentifier(exerciseSpec.id);
            QList<EssentialsExerciseColumnPtr> columns;
            for (const QString &text : exerciseSpec.columns) {
                auto column = pt::RecordStore::make<EssentialsExerciseColumn>();
                column->setValue(text);
                columns.append(column);
            }
            exercise->setColumns(columns);
            exercises.append(exercise);
        }
        routine->setExercises(exercises);
        routineRecords.append(routine);
    }
    record->setRoutines(routineRecords);
    return record;
}

// NoChanges counts as success, so saving an unchanged tree a second time still answers true.
inline bool ok(pt::SaveResult result)
{
    return result == pt::SaveResult::Succeeded || result == pt::SaveResult::NoChanges;
}

// Writes the tree; rolls back and answers false at the first failure, or when rollBack asks.
inline bool saveTree(const EssentialsClassPtr &record, bool rollBack = false)
{
    auto &routines = EssentialsRoutineService::shared();
    auto &exercises = EssentialsExerciseService::shared();
    auto &guides = EssentialsGuideService::shared();
    bool success = true;
    pt::RecordStore::inDatabase([&](pt::Database &db) {
        db.beginTransaction();
        const QString classId = record->identifier();
        // Orphan removal gets the new routine list before anything is saved; its result seeds
        // success for every later step.
        success = routines.removeOrphanedRoutinesForClassIdentifier(record->routines(), classId);
        quint64 i = 0;
        for (const auto &routine : record->routines()) {
            routine->setClassIdentifier(classId);
            // Positions follow list order from zero, so the second routine gets position 1.
            routine->setPosition(i++);
            if (auto guide = routine->guide()) {
                // The guide's identifier is derived from its routine's, so a routine maps to one
                // stored guide row however often the tree is saved.
                guide->setIdentifier(
                    EssentialsGuide::routineGuideIdentifier(routine->identifier()));
                // The && short-circuit skips later saves after the first failure, but the loops
                // keep stamping identifiers and positions on the records.
                success = success && ok(guides.saveGuide(guide));
            }
            success = success && exercises.removeOrphanedExercisesForRoutineIdentifier(
                                     routine->exercises(), routine->identifier());
            quint64 j = 0;
            for (const auto &exercise : routine->exercises()) {
                exercise->setRoutineIdentifier(routine->identifier());
                exercise->setClassIdentifier(classId);
                exercise->setPosition(j++);
                success = success && exercises.removeOrphanedExerciseColumnsForExerciseIdentifier(
                                         exercise->columns(), exercise->identifier());
                // Columns go in before their exercise, exercises before their routine, and
                // routines before the class.
                for (const auto &column : exercise->columns())
                    success = success && ok(exercises.saveExerciseColumn(column));
                success = success && ok(exercises.saveExercise(exercise));
            }
            success = success && ok(routines.saveRoutine(routine));
        }
        success = success && ok(EssentialsClassService::shared().saveClass(record));
        // With rollBack set, the transaction is rolled back even when every step succeeded, and
        // the function answers false.
        if (success && !rollBack)
            db.commit();
        else
            db.rollback();
    });
    return success && !rollBack;
}

} // namespace tree
