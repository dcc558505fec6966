/*
 * Builds the cell models for exercise rows. Each template builder checks that the exercise has
 * exactly its column count, then copies the column values, in list order, into the model's text
 * fields through the helper. `fieldsOf` pairs each model type with its fields as member pointers,
 * and a static_assert keeps that count equal to the builder's `Columns`. The explicit
 * instantiations at the end are the only template builders this file compiles, so a new template
 * needs both a `fieldsOf` specialisation and an instantiation here. The divider builder ignores
 * the columns.
 */
#include "Templates/Essentials/View/Exercise/Rows/EssentialsExerciseModelBuilders.h"

#include "Utility/PulsetideStringUtils.h"

#include <array>

namespace EssentialsExerciseModelBuilderHelper {

void extractValueFromColumnsInPositionApplyValue(const QList<EssentialsExerciseColumnPtr> &columns,
                                                 qsizetype index,
                                                 const std::function<void(const QString &)> &apply)
{
    // QList::value gives a null pointer for an index out of range, so a short list yields an empty
    // value instead of a crash.
    const EssentialsExerciseColumnPtr column = columns.value(index);
    const QString value = column ? column->value() : QString();
    // Only the emptiness test depends on `pt_isEmpty`; a text it calls empty goes on as a null
    // QString, never as the original.
    apply(PulsetideStringUtils::pt_isEmpty(value) ? QString() : value);
}

} // namespace EssentialsExerciseModelBuilderHelper

namespace {

// The text fields of each template model, in column order.
template <typename Model> auto fieldsOf();
template <> auto fieldsOf<EssentialsExerciseACellModel>()
{
    using M = EssentialsExerciseACellModel;
    return std::array{&M::value1, &M::value2};
}
template <> auto fieldsOf<EssentialsExerciseBCellModel>()
{
    using M = EssentialsExerciseBCellModel;
    return std::array{&M::value1, &M::value2, &M::value3};
}
template <> auto fieldsOf<EssentialsExerciseCCellModel>()
{
    using M = EssentialsExerciseCCellModel;
    return std::array{&M::value1, &M::value2, &M::value3, &M::value4};
}
template <> auto fieldsOf<EssentialsExerciseDCellModel>()
{
    using M = EssentialsExerciseDCellModel;
    return std::array{&M::value1, &M::value2, &M::value3, &M::value4,
                      &M::value5, &M::value6, &M::value7};
}

} // namespace

template <typename Model, qsizetype Columns>
QVariant EssentialsExerciseTemplateModelBuilder<Model, Columns>::modelForExercise(
    const EssentialsExercise &exercise)
{
    const auto fields = fieldsOf<Model>();
    // The field count must match `Columns` at compile time: the C model has four fields and is
    // built with 4, so pairing it with 3 would not compile.
    static_assert(qsizetype(fields.size()) == Columns);
    const QList<EssentialsExerciseColumnPtr> columns = exercise.columns();
    // A mismatch, such as three columns for the two-column A template, returns an invalid QVariant
    // rather than a partly filled model.
    if (columns.size() != Columns)
        return {};
    Model model;
    for (qsizetype i = 0; i < Columns; ++i) {
        EssentialsExerciseModelBuilderHelper::extractValueFromColumnsInPositionApplyValue(
            columns, i, [&](const QString &value) { model.*fields[size_t(i)] = value; });
    }
    return QVariant::fromValue(model);
}

// The member function is defined only in this file, so these four instantiations are the builders
// other files can link against.
template struct EssentialsExerciseTemplateModelBuilder<EssentialsExerciseACellModel, 2>;
template struct EssentialsExerciseTemplateModelBuilder<EssentialsExerciseBCellModel, 3>;
template struct EssentialsExerciseTemplateModelBuilder<EssentialsExerciseCCellModel, 4>;
template struct EssentialsExerciseTemplateModelBuilder<EssentialsExerciseDCellModel, 7>;

QVariant EssentialsExerciseDividerCellModelBuilder::modelForExercise(const EssentialsExercise &)
{
    EssentialsExerciseDividerCellModel model;
    model.divider = true;
    return QVariant::fromValue(model);
}
