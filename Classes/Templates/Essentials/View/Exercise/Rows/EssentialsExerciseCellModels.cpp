/*
 * Reads and writes, through a QVariant, the fields the four template cell models share.
 * shadedFields compares the variant's metatype with each template model and, on a match, returns
 * the variant's data as the shared base struct. This lets isDivider, shade and setShade work on
 * any template model without knowing which one it is. The divider model is checked separately,
 * because it has a divider flag but no shade.
 */
#include "Templates/Essentials/View/Exercise/Rows/EssentialsExerciseCellModels.h"

namespace {

// The shared fields of the template model a variant holds; nullptr for any other content.
// `Data` is the variant's data pointer, const for reads.
template <typename Fields, typename Data> Fields *shadedFields(const QMetaType &type, Data *data)
{
    // Casts only when the metatype matches Model exactly. A const Fields gives a const Model
    // pointer, which the return converts to its base struct.
    const auto as = [&](auto *tag) -> Fields * {
        using Model = std::remove_pointer_t<decltype(tag)>;
        if (type != QMetaType::fromType<Model>())
            return nullptr;
        using Typed = std::conditional_t<std::is_const_v<Fields>, const Model, Model>;
        return static_cast<Typed *>(data);
    };
    if (Fields *fields = as(static_cast<EssentialsExerciseACellModel *>(nullptr)))
        return fields;
    if (Fields *fields = as(static_cast<EssentialsExerciseBCellModel *>(nullptr)))
        return fields;
    if (Fields *fields = as(static_cast<EssentialsExerciseCCellModel *>(nullptr)))
        return fields;
    // The last model is checked directly, so a variant that matches none of the four yields
    // nullptr.
    return as(static_cast<EssentialsExerciseDCellModel *>(nullptr));
}

const EssentialsExerciseShadedFields *readShadedFields(const QVariant &model)
{
    return shadedFields<const EssentialsExerciseShadedFields>(model.metaType(), model.constData());
}

} // namespace

namespace EssentialsExerciseCellModel {

bool isCellModel(const QVariant &model)
{
    return model.metaType() == QMetaType::fromType<EssentialsExerciseDividerCellModel>() ||
           readShadedFields(model) != nullptr;
}

bool isDivider(const QVariant &model)
{
    // Divider models carry their own flag; template models carry it in their shared fields.
    if (model.metaType() == QMetaType::fromType<EssentialsExerciseDividerCellModel>())
        return static_cast<const EssentialsExerciseDividerCellModel *>(model.constData())->divider;
    const EssentialsExerciseShadedFields *fields = readShadedFields(model);
    return fields && fields->divider;
}

} // namespace EssentialsExerciseCellModel

namespace EssentialsExerciseShadedCellModel {

bool isShaded(const QVariant &model)
{
    return readShadedFields(model) != nullptr;
}

QColor shade(const QVariant &model)
{
    const EssentialsExerciseShadedFields *fields = readShadedFields(model);
    return fields ? fields->shade : QColor();
}

void setShade(QVariant &model, const QColor &shade)
{
    // Variants that are not shaded are left unchanged; data() gives a writable pointer into the
    // variant.
    if (!isShaded(model))
        return;
    shadedFields<EssentialsExerciseShadedFields>(model.metaType(), model.data())->shade = shade;
}

} // namespace EssentialsExerciseShadedCellModel
