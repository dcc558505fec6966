// A routine page's rows, built from routines of any shape (a short description or none, any
// exercises with any number of columns, divider exercises, shades, a guide) in stored classes
// of each template and of none. Whatever the routine, the page holds what its rules say:
//  - the quick note, the exercise rows of the template's column count and the guide row, in
//    order, or "No Content" when the routine gives no row at all;
//  - no two dividers side by side and no lone divider; dividers named divider_0, divider_1, ...;
//  - every divider draws no half towards the ends of the list or the guide row, and each half
//    it draws takes its neighbour's shade (white beside a row that is not shaded);
//  - an exercise row's values are its columns by index, a blank one as none;
//  - the guide row shows the guide's title, or the routine's when the guide has none.

#include "FuzzSupport.h"
#include "Platform/Core/AppPaths.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Storage/RecordStore.h"
#include "Services/Program/Program.h"
#include "Services/Storage/StorageService.h"
#include "Templates/Essentials/Records/EssentialsClass.h"
#include "Templates/Essentials/View/Exercise/Rows/EssentialsExerciseCellModels.h"
#include "Templates/Essentials/View/Exercise/Rows/EssentialsExerciseItemBuilder.h"
#include "Utility/PulsetideStringUtils.h"

#include <QDateTime>
#include <QSet>
#include <QTimeZone>

namespace Cell = EssentialsExerciseCellIdentifier;

namespace {

struct Template
{
    QString key;
    QString cellClass; // empty: the key names no template
    int columns = 0;
};

// One stored class per template key, the last one's key differing from TEMPLATE_A only in case.
const QList<Template> kTemplates{{QStringLiteral("TEMPLATE_A"), Cell::A, 2},
                                 {QStringLiteral("TEMPLATE_B"), Cell::B, 3},
                                 {QStringLiteral("TEMPLATE_C"), Cell::C, 4},
                                 {QStringLiteral("TEMPLATE_D"), Cell::D, 7},
                                 {QStringLiteral("template_a"), QString(), 0}};

bool storeClass(int index, const Template &templ)
{
    const QString id = QString::number(index + 1);
    auto program = pt::RecordStore::make<Program>();
    program->setIdentifier(QStringLiteral("p") + id);
    program->setName(QStringLiteral("Program"));
    program->setMasterTemplate(QStringLiteral("ESSENTIALS"));
    program->setTemplateKey(templ.key);
    program->setCustomerTemplateIdentifier(QStringLiteral("7"));
    auto record = pt::RecordStore::make<EssentialsClass>();
    record->setIdentifier(id);
    record->setTitle(QStringLiteral("Class"));
    record->setStatus(QStringLiteral("PUBLISHED"));
    record->setProgramIdentifier(program->identifier());
    const QDateTime date(QDate(2015, 3, 1), QTime(8, 0), QTimeZone::utc());
    record->setReleaseDate(date);
    record->setServerCreatedAt(date);
    record->setServerUpdatedAt(date);
    return program->save() == pt::SaveResult::Succeeded &&
           record->save() == pt::SaveResult::Succeeded;
}

EssentialsRoutinePtr anyRoutine(FuzzedDataProvider &input)
{
    auto routine = pt::RecordStore::make<EssentialsRoutine>();
    routine->setIdentifier(QStringLiteral("101"));
    // One past the stored classes: a routine whose class is not stored.
    routine->setClassIdentifier(
        QString::number(input.ConsumeIntegralInRange<int>(1, int(kTemplates.size()) + 1)));
    routine->setShortDescription(fuzz::anyText(input));
    routine->setTitle(fuzz::anyText(input));
    if (input.ConsumeBool()) {
        auto guide = pt::RecordStore::make<EssentialsGuide>();
        guide->setIdentifier(QStringLiteral("g101"));
        guide->setTitle(fuzz::anyText(input));
        routine->setGuide(guide);
    }
    QList<EssentialsExercisePtr> exercises;
    const int count = input.ConsumeIntegralInRange(0, 12);
    for (int i = 0; i < count; ++i) {
        auto exercise = pt::RecordStore::make<EssentialsExercise>();
        exercise->setIdentifier(QString::number(1000 + i));
        exercise->setDivider(input.ConsumeIntegralInRange(0, 3) == 0);
        if (input.ConsumeBool())
            exercise->setShade(QColor::fromRgba(input.ConsumeIntegral<QRgb>()));
        QList<EssentialsExerciseColumnPtr> columns;
        const int columnCount = input.ConsumeIntegralInRange(0, 8);
        for (int j = 0; j < columnCount; ++j) {
            auto column = pt::RecordStore::make<EssentialsExerciseColumn>();
            column->setValue(fuzz::anyText(input));
            columns << column;
        }
        exercise->setColumns(columns);
        exercises << exercise;
    }
    routine->setExercises(exercises);
    return routine;
}

template <typename Model> bool holds(const QVariant &model)
{
    return model.metaType() == QMetaType::fromType<Model>();
}

QStringList values(const QVariant &model)
{
    if (holds<EssentialsExerciseACellModel>(model)) {
        const auto m = model.value<EssentialsExerciseACellModel>();
        return {m.value1, m.value2};
    }
    if (holds<EssentialsExerciseBCellModel>(model)) {
        const auto m = model.value<EssentialsExerciseBCellModel>();
        return {m.value1, m.value2, m.value3};
    }
    if (holds<EssentialsExerciseCCellModel>(model)) {
        const auto m = model.value<EssentialsExerciseCCellModel>();
        return {m.value1, m.value2, m.value3, m.value4};
    }
    if (holds<EssentialsExerciseDCellModel>(model)) {
        const auto m = model.value<EssentialsExerciseDCellModel>();
        return {m.value1, m.value2, m.value3, m.value4, m.value5, m.value6, m.value7};
    }
    return {};
}

bool sameColour(const QColor &a, const QColor &b)
{
    return a.isValid() == b.isValid() && (!a.isValid() || a.rgba() == b.rgba());
}

// The colour a divider half takes from the row beside it.
QColor shadeBeside(const pt::RowItem &row)
{
    return EssentialsExerciseShadedCellModel::isShaded(row.data)
               ? EssentialsExerciseShadedCellModel::shade(row.data)
               : QColor(Qt::white);
}

void checkDividers(const QList<pt::RowItem> &rows)
{
    int dividers = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const pt::RowItem &row = rows[i];
        if (row.cellIdentifier != Cell::Divider)
            continue;
        PT_FUZZ_CHECK(row.identifier == QStringLiteral("divider_%1").arg(dividers++));
        const pt::RowItem *previous = i > 0 ? &rows[i - 1] : nullptr;
        const pt::RowItem *next = i + 1 < rows.size() ? &rows[i + 1] : nullptr;
        PT_FUZZ_CHECK(!previous || previous->cellIdentifier != Cell::Divider);
        const auto model = row.data.value<EssentialsExerciseDividerCellModel>();
        const bool guideAbove = previous && previous->cellIdentifier == Cell::Guide;
        const bool guideBelow = next && next->cellIdentifier == Cell::Guide;
        PT_FUZZ_CHECK(model.showTop == (previous && !guideAbove));
        PT_FUZZ_CHECK(model.showBottom == (next && !guideBelow));
        PT_FUZZ_CHECK(
            sameColour(model.topColor, model.showTop ? shadeBeside(*previous) : QColor()));
        PT_FUZZ_CHECK(
            sameColour(model.bottomColor, model.showBottom ? shadeBeside(*next) : QColor()));
    }
    PT_FUZZ_CHECK(!(rows.size() == 1 && dividers == 1));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::startApplication(argc, argv);
    pt::AppPaths::setHome(fuzz::scratchPath(QStringLiteral("home")));
    if (!StorageService().open())
        std::abort();
    for (int i = 0; i < kTemplates.size(); ++i) {
        if (!storeClass(i, kTemplates[i]))
            std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::DeliverPostedEvents delivered;
    FuzzedDataProvider input(data, size);
    const EssentialsRoutinePtr routine = anyRoutine(input);
    const QList<pt::RowItem> rows = EssentialsExerciseItemBuilder().itemsForRoutine(routine);

    const int classIndex = routine->classIdentifier().toInt() - 1;
    const Template templ = kTemplates.value(classIndex);
    const bool quickNote = PulsetideStringUtils::pt_isNotEmpty(routine->shortDescription());
    // The rows other than dividers, in order, as identifiers.
    QStringList expected;
    if (quickNote)
        expected << Cell::QuickNotes;
    bool anyExerciseRow = false;
    for (const EssentialsExercisePtr &exercise : routine->exercises()) {
        anyExerciseRow =
            anyExerciseRow || exercise->divider() ||
            (!templ.cellClass.isEmpty() && exercise->columns().size() == templ.columns);
        if (!exercise->divider() && !templ.cellClass.isEmpty() &&
            exercise->columns().size() == templ.columns)
            expected << exercise->identifier();
    }
    if (routine->guide())
        expected << Cell::Guide;
    const bool noContent = !quickNote && !anyExerciseRow && !routine->guide();
    if (noContent)
        expected << Cell::QuickNotes;

    QStringList shown;
    QSet<QString> identifiers;
    for (const pt::RowItem &row : rows) {
        PT_FUZZ_CHECK(row.sectionName.isNull());
        PT_FUZZ_CHECK(!identifiers.contains(row.identifier));
        identifiers.insert(row.identifier);
        if (row.cellIdentifier == Cell::Divider)
            continue;
        shown << row.identifier;
        if (row.cellIdentifier == Cell::QuickNotes) {
            const QString text = row.data.value<EssentialsExerciseQuickNotesCellModel>().text;
            PT_FUZZ_CHECK(text == (noContent ? EssentialsExerciseItemBuilder::NoContentText
                                             : routine->shortDescription()));
        } else if (row.cellIdentifier == Cell::Guide) {
            const auto guide = row.data.value<EssentialsExerciseGuideCellModel>();
            const QString guideTitle = routine->guide()->title();
            PT_FUZZ_CHECK(
                guide.title ==
                (PulsetideStringUtils::pt_isNotEmpty(guideTitle) ? guideTitle : routine->title()));
        } else {
            PT_FUZZ_CHECK(row.cellIdentifier == templ.cellClass);
            EssentialsExercisePtr exercise;
            for (const EssentialsExercisePtr &candidate : routine->exercises()) {
                if (candidate->identifier() == row.identifier)
                    exercise = candidate;
            }
            PT_FUZZ_CHECK(exercise != nullptr);
            PT_FUZZ_CHECK(
                sameColour(EssentialsExerciseShadedCellModel::shade(row.data), exercise->shade()));
            const QStringList shownValues = values(row.data);
            PT_FUZZ_CHECK(shownValues.size() == templ.columns);
            for (int j = 0; j < templ.columns; ++j) {
                const QString stored = exercise->columns().at(j)->value();
                const QString value = shownValues.at(j);
                if (PulsetideStringUtils::pt_isEmpty(stored))
                    PT_FUZZ_CHECK(value.isNull());
                else
                    PT_FUZZ_CHECK(value == stored);
            }
        }
    }
    PT_FUZZ_CHECK(shown == expected);
    checkDividers(rows);
    return 0;
}
