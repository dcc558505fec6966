/*
 * Turns a routine into the rows of its page in several passes. expandedItemsListForRoutine lists a
 * quick note, one row per exercise in the template chosen by the class's program, and a guide row,
 * each set off by dividers. collapseDividers then merges runs of dividers. The apply passes set
 * which halves of each divider show, the colours those halves take from neighbouring rows, and a
 * stable identifier. Each pass reads the divider model out of the row's QVariant, changes it and
 * writes it back.
 */
#include "Templates/Essentials/View/Exercise/Rows/EssentialsExerciseItemBuilder.h"

#include "Services/Program/ProgramService.h"
#include "Templates/Essentials/Services/EssentialsClassService.h"
#include "Templates/Essentials/View/Exercise/Rows/EssentialsExerciseModelBuilders.h"
#include "Utility/PulsetideStringUtils.h"

#include <QUuid>

namespace Cell = EssentialsExerciseCellIdentifier;

namespace {

bool isGuideItem(const pt::RowItem *item)
{
    return item && item->cellIdentifier == Cell::Guide;
}

EssentialsExerciseDividerCellModel dividerModel(const pt::RowItem &item)
{
    return item.data.value<EssentialsExerciseDividerCellModel>();
}

// The colour a divider half takes from the row beside it.
QColor neighbourShade(const pt::RowItem &neighbour)
{
    // Neighbours that are not shaded, such as notes and guide rows, give white.
    return EssentialsExerciseShadedCellModel::isShaded(neighbour.data)
               ? EssentialsExerciseShadedCellModel::shade(neighbour.data)
               : QColor(Qt::white);
}

} // namespace

QList<pt::RowItem>
EssentialsExerciseItemBuilder::itemsForRoutine(const EssentialsRoutinePtr &routine) const
{
    // A null routine gives no rows at all, not even the no-content note.
    if (!routine)
        return {};
    // The order matters: visibility depends on the collapsed positions, and shading reads the
    // showTop and showBottom flags that visibility sets.
    QList<pt::RowItem> items = collapseDividers(expandedItemsListForRoutine(routine));
    applyVisibilityToDividers(items);
    applyShadeToDividers(items);
    applyIdentifiersToDividers(items);
    return items;
}

QList<pt::RowItem> EssentialsExerciseItemBuilder::expandedItemsListForRoutine(
    const EssentialsRoutinePtr &routine) const
{
    QList<pt::RowItem> items;
    if (!routine)
        return items;
    const QString shortDescription = routine->shortDescription();
    // The note is wrapped in dividers; collapseDividers later merges any dividers that end up next
    // to each other.
    if (PulsetideStringUtils::pt_isNotEmpty(shortDescription))
        items << createDividerItem() << quickNoteItemWithText(shortDescription)
              << createDividerItem();
    // One template for the whole routine: its exercises all belong to the one class.
    const QString cellClass = classForRoutine(*routine);
    for (const EssentialsExercisePtr &exercise : routine->exercises()) {
        if (!exercise)
            continue;
        // An exercise whose model cannot be made for this template gives no row.
        if (auto item = itemWithExercise(*exercise, cellClass))
            items << *item;
    }
    if (const EssentialsGuidePtr guide = routine->guide())
        items << createDividerItem() << itemWithGuide(*guide, routine->title())
              << createDividerItem();
    // When there is nothing to show, a single note with NoContentText takes the place of the
    // content.
    if (items.isEmpty())
        items << createDividerItem() << quickNoteItemWithText(NoContentText) << createDividerItem();
    return items;
}

std::optional<pt::RowItem>
EssentialsExerciseItemBuilder::itemWithExerciseInRoutine(const EssentialsExercisePtr &exercise,
                                                         const EssentialsRoutinePtr &routine) const
{
    if (!exercise || !routine)
        return std::nullopt;
    return itemWithExercise(*exercise, classForRoutine(*routine));
}

std::optional<pt::RowItem>
EssentialsExerciseItemBuilder::itemWithExercise(const EssentialsExercise &exercise,
                                                const QString &cellClass)
{
    QVariant model = modelWithExerciseWithClass(exercise, cellClass);
    // setShade changes only template models, so divider models and invalid variants pass through
    // unchanged.
    applyShareToExerciseModelWithExercise(model, exercise);
    if (!model.isValid())
        return std::nullopt;
    // A divider exercise becomes a plain divider row and drops the model its builder made, so it
    // merges with neighbouring dividers like any other divider.
    if (EssentialsExerciseCellModel::isDivider(model))
        return createDividerItem();
    // Exercise rows are identified by their exercise's identifier.
    return pt::RowItem{exercise.identifier(), QString(), cellClass, model};
}

QString EssentialsExerciseItemBuilder::classForTemplateKey(const QString &templateKey)
{
    if (templateKey == QLatin1String("TEMPLATE_A"))
        return Cell::A;
    if (templateKey == QLatin1String("TEMPLATE_B"))
        return Cell::B;
    if (templateKey == QLatin1String("TEMPLATE_C"))
        return Cell::C;
    if (templateKey == QLatin1String("TEMPLATE_D"))
        return Cell::D;
    // An unknown key gives an empty class, for which modelWithExerciseWithClass makes no model, so
    // exercises that are not dividers give no rows.
    return {};
}

QString EssentialsExerciseItemBuilder::classForRoutine(const EssentialsRoutine &routine)
{
    const EssentialsClassPtr record =
        EssentialsClassService::shared().classWithIdentifier(routine.classIdentifier());
    if (!record)
        return {};
    const ProgramPtr program = ProgramService().programWithIdentifier(record->programIdentifier());
    return program ? classForTemplateKey(program->templateKey()) : QString();
}

QVariant
EssentialsExerciseItemBuilder::modelWithExerciseWithClass(const EssentialsExercise &exercise,
                                                          const QString &cellClass)
{
    // The divider test comes before the template test, so divider exercises produce rows even when
    // no template is known.
    if (exercise.divider())
        return EssentialsExerciseDividerCellModelBuilder::modelForExercise(exercise);
    if (cellClass == Cell::A)
        return EssentialsExerciseACellModelBuilder::modelForExercise(exercise);
    if (cellClass == Cell::B)
        return EssentialsExerciseBCellModelBuilder::modelForExercise(exercise);
    if (cellClass == Cell::C)
        return EssentialsExerciseCCellModelBuilder::modelForExercise(exercise);
    if (cellClass == Cell::D)
        return EssentialsExerciseDCellModelBuilder::modelForExercise(exercise);
    return {};
}

void EssentialsExerciseItemBuilder::applyShareToExerciseModelWithExercise(
    QVariant &model, const EssentialsExercise &exercise)
{
    EssentialsExerciseShadedCellModel::setShade(model, exercise.shade());
}

pt::RowItem EssentialsExerciseItemBuilder::quickNoteItemWithText(const QString &text)
{
    return {Cell::QuickNotes, QString(), Cell::QuickNotes,
            QVariant::fromValue(EssentialsExerciseQuickNotesCellModel{text})};
}

pt::RowItem EssentialsExerciseItemBuilder::itemWithGuide(const EssentialsGuide &guide,
                                                      const QString &routineTitle)
{
    // A guide that is only a video has no title; its row would show nothing but its icons.
    const QString title =
        PulsetideStringUtils::pt_isNotEmpty(guide.title()) ? guide.title() : routineTitle;
    return {Cell::Guide, QString(), Cell::Guide,
            QVariant::fromValue(EssentialsExerciseGuideCellModel{GuideIcon, title, GuideDisclosure})};
}

pt::RowItem EssentialsExerciseItemBuilder::createDividerItem()
{
    // A fresh UUID keeps dividers distinct until applyIdentifiersToDividers renames them.
    return {QUuid::createUuid().toString(QUuid::WithoutBraces), QString(), Cell::Divider,
            QVariant::fromValue(EssentialsExerciseDividerCellModel{})};
}

QList<pt::RowItem> EssentialsExerciseItemBuilder::collapseDividers(const QList<pt::RowItem> &items)
{
    QList<pt::RowItem> collapsed;
    // Example: divider, note, divider, divider, guide, divider collapses to divider, note,
    // divider, guide, divider.
    for (qsizetype i = 0; i < items.size(); ++i) {
        const bool followsDivider = i > 0 && itemIsDivider(items[i - 1]);
        if (itemIsDivider(items[i]) && followsDivider)
            continue;
        collapsed << items[i];
    }
    // A lone divider with nothing to separate is dropped, leaving an empty list.
    if (collapsed.size() == 1 && itemIsDivider(collapsed.first()))
        collapsed.clear();
    return collapsed;
}

void EssentialsExerciseItemBuilder::applyVisibilityToDividers(QList<pt::RowItem> &items)
{
    const qsizetype count = items.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (!itemIsDivider(items[i]))
            continue;
        EssentialsExerciseDividerCellModel model = dividerModel(items[i]);
        // The first divider shows no top half and the last shows no bottom half unless it is also
        // the first; a guide row hides the divider half that touches it. Example: divider, note,
        // divider, guide, divider gives the first divider a bottom only, the middle one a top
        // only, and the last neither half.
        model.showTop = i > 0;
        model.showBottom = i == 0 || i != count - 1;
        if (model.showBottom && isGuideItem(nextItemInItemsAtCurrentIndex(items, i)))
            model.showBottom = false;
        if (model.showTop && isGuideItem(previousItemInItemsAtCurrentIndex(items, i)))
            model.showTop = false;
        items[i].data = QVariant::fromValue(model);
    }
}

void EssentialsExerciseItemBuilder::applyShadeToDividers(QList<pt::RowItem> &items)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!itemIsDivider(items[i]))
            continue;
        EssentialsExerciseDividerCellModel model = dividerModel(items[i]);
        if (model.showTop) {
            const pt::RowItem *previous = previousItemInItemsAtCurrentIndex(items, i);
            // A top half with no row before it is white; a bottom half with no row after it keeps
            // the model's existing colour.
            model.topColor = previous ? neighbourShade(*previous) : QColor(Qt::white);
        }
        if (model.showBottom) {
            if (const pt::RowItem *next = nextItemInItemsAtCurrentIndex(items, i))
                model.bottomColor = neighbourShade(*next);
        }
        items[i].data = QVariant::fromValue(model);
    }
}

void EssentialsExerciseItemBuilder::applyIdentifiersToDividers(QList<pt::RowItem> &items)
{
    int dividers = 0;
    for (pt::RowItem &item : items) {
        if (itemIsDivider(item))
            item.identifier = QStringLiteral("divider_%1").arg(dividers++);
    }
}

const pt::RowItem *
EssentialsExerciseItemBuilder::previousItemInItemsAtCurrentIndex(const QList<pt::RowItem> &items,
                                                                 qsizetype index)
{
    // An index equal to the list's size still returns the last item.
    if (index <= 0 || index > items.size())
        return nullptr;
    return &items[index - 1];
}

const pt::RowItem *
EssentialsExerciseItemBuilder::nextItemInItemsAtCurrentIndex(const QList<pt::RowItem> &items,
                                                             qsizetype index)
{
    if (index < 0 || index + 1 >= items.size())
        return nullptr;
    return &items[index + 1];
}

bool EssentialsExerciseItemBuilder::itemIsDivider(const pt::RowItem &item)
{
    return item.cellIdentifier == Cell::Divider;
}
