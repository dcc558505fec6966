#pragma once

#include "Templates/Essentials/Records/EssentialsExercise.h"
#include "Templates/Essentials/View/Exercise/Rows/EssentialsExerciseCellModels.h"

#include <QList>
#include <QVariant>
#include <functional>

namespace EssentialsExerciseModelBuilderHelper {

// Hands the value of the column at `index` of the list (its place in the list, not its own
// position field) to `apply`: a text that is empty after trimming as a null text, any other
// text unchanged, untrimmed. A missing column counts as empty.
void extractValueFromColumnsInPositionApplyValue(const QList<EssentialsExerciseColumnPtr> &columns,
                                                 qsizetype index,
                                                 const std::function<void(const QString &)> &apply);

} // namespace EssentialsExerciseModelBuilderHelper

// A template's model builder answers the model of an exercise (wrapped in a QVariant), or an
// invalid QVariant when the exercise does not have exactly the template's number of columns.
// Column i of the list fills the model's field value<i+1>.
template <typename Model, qsizetype Columns> struct EssentialsExerciseTemplateModelBuilder
{
    static constexpr qsizetype requiredColumns = Columns;
    static QVariant modelForExercise(const EssentialsExercise &exercise);
};

using EssentialsExerciseACellModelBuilder =
    EssentialsExerciseTemplateModelBuilder<EssentialsExerciseACellModel, 2>;
using EssentialsExerciseBCellModelBuilder =
    EssentialsExerciseTemplateModelBuilder<EssentialsExerciseBCellModel, 3>;
using EssentialsExerciseCCellModelBuilder =
    EssentialsExerciseTemplateModelBuilder<EssentialsExerciseCCellModel, 4>;
using EssentialsExerciseDCellModelBuilder =
    EssentialsExerciseTemplateModelBuilder<EssentialsExerciseDCellModel, 7>;

// A divider exercise's model, whatever its columns: a new divider model with `divider` on.
struct EssentialsExerciseDividerCellModelBuilder
{
    static QVariant modelForExercise(const EssentialsExercise &exercise);
};
