/*
 * Gives each record of a class tree its parent identifiers and a position taken from its index in
 * the server's order. Routine and class guides get identifiers derived from their owner's
 * identifier.
 */
#include "Templates/Essentials/API/EssentialsClassTreePlacing.h"

namespace EssentialsClassTreePlacing {

void place(const EssentialsClass &detail)
{
    const QString classIdentifier = detail.identifier();
    const QList<EssentialsRoutinePtr> routines = detail.routines();
    // Example: the third routine gets position 2.
    for (qsizetype i = 0; i < routines.size(); ++i)
        placeRoutine(*routines.at(i), classIdentifier, i);
    placeClassGuide(detail);
}

void placeRoutine(EssentialsRoutine &routine, const QString &classIdentifier, qsizetype position)
{
    // Read once, then reused for the routine's guide and for every exercise.
    const QString routineIdentifier = routine.identifier();
    routine.setClassIdentifier(classIdentifier);
    routine.setPosition(quint64(position));
    if (const auto guide = routine.guide())
        guide->setIdentifier(EssentialsGuide::routineGuideIdentifier(routineIdentifier));
    const QList<EssentialsExercisePtr> exercises = routine.exercises();
    for (qsizetype j = 0; j < exercises.size(); ++j) {
        EssentialsExercise &exercise = *exercises.at(j);
        exercise.setRoutineIdentifier(routineIdentifier);
        exercise.setClassIdentifier(classIdentifier);
        // Exercise positions start again at 0 in each routine, and column positions start again in
        // each exercise.
        exercise.setPosition(quint64(j));
        const QString exerciseIdentifier = exercise.identifier();
        const QList<EssentialsExerciseColumnPtr> columns = exercise.columns();
        for (qsizetype k = 0; k < columns.size(); ++k) {
            columns.at(k)->setExerciseIdentifier(exerciseIdentifier);
            columns.at(k)->setPosition(quint64(k));
        }
    }
}

void placeClassGuide(const EssentialsClass &detail)
{
    // A class without a guide is left unchanged.
    if (const auto guide = detail.guide())
        guide->setIdentifier(EssentialsGuide::classGuideIdentifier(detail.identifier()));
}

} // namespace EssentialsClassTreePlacing
