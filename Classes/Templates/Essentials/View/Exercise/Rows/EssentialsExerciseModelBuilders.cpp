#include "Templates/Essentials/View/Exercise/Rows/EssentialsExerciseModelBuilders.h"

#include "Utility/PulsetideStringUtils.h"

#include <array>

namespace EssentialsExerciseModelBuilderHelper {

void extractValueFromColumnsInPositionApplyValue(const QList<EssentialsExerciseColumnPtr> &columns,
                                                 qsizetype index,
                                                 const std::function<void(const QString &)> &apply)
{
    const EssentialsExerciseColumnPtr column = columns.value(index);
    const QString value = column ? column->value() : QString();
    apply(PulsetideStringUtils::pt_isEmpty(value) ? QString() : value);
}

} // namespace EssentialsExerciseModelBuilderHelper

namespace {

template <typename Model, size_t N>
QVariant modelFromColumns(const EssentialsExercise &exercise,
                          const std::array<QString Model::*, N> &fields)
{
    const QList<EssentialsExerciseColumnPtr> columns = exercise.columns();
    if (columns.size() != qsizetype(N))
        return {};
    Model model;
    for (size_t i = 0; i < N; ++i) {
        EssentialsExerciseModelBuilderHelper::extractValueFromColumnsInPositionApplyValue(
            columns, qsizetype(i), [&](const QString &value) { model.*fields[i] = value; });
    }
    return QVariant::fromValue(model);
}

} // namespace

QVariant EssentialsExerciseACellModelBuilder::modelForExercise(const EssentialsExercise &exercise)
{
    using M = EssentialsExerciseACellModel;
    static_assert(requiredColumns == 2);
    return modelFromColumns<M, 2>(exercise, {&M::value1, &M::value2});
}

QVariant EssentialsExerciseBCellModelBuilder::modelForExercise(const EssentialsExercise &exercise)
{
    using M = EssentialsExerciseBCellModel;
    static_assert(requiredColumns == 3);
    return modelFromColumns<M, 3>(exercise, {&M::value1, &M::value2, &M::value3});
}

QVariant EssentialsExerciseCCellModelBuilder::modelForExercise(const EssentialsExercise &exercise)
{
    using M = EssentialsExerciseCCellModel;
    static_assert(requiredColumns == 4);
    return modelFromColumns<M, 4>(exercise, {&M::value1, &M::value2, &M::value3, &M::value4});
}

QVariant EssentialsExerciseDCellModelBuilder::modelForExercise(const EssentialsExercise &exercise)
{
    using M = EssentialsExerciseDCellModel;
    static_assert(requiredColumns == 7);
    return modelFromColumns<M, 7>(exercise, {&M::value1, &M::value2, &M::value3, &M::value4,
                                             &M::value5, &M::value6, &M::value7});
}

QVariant EssentialsExerciseDividerCellModelBuilder::modelForExercise(const EssentialsExercise &)
{
    EssentialsExerciseDividerCellModel model;
    model.divider = true;
    return QVariant::fromValue(model);
}
