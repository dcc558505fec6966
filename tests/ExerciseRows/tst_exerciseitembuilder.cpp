/*
 * Tests how EssentialsExerciseItemBuilder turns a routine into a flat list of row items, and the
 * string helpers that decide what counts as blank. Every slot gets a fresh test database from
 * init(). A slot stores a program and class with a template key, builds an unsaved routine with
 * the fixture, and asks the builder for rows. The rows are then reduced to comparable text:
 * shape() gives one letter per row, colourText() gives a divider colour, and templateValues()
 * gives a template model's fields. Row identifiers, divider shades and show flags are checked
 * against worked routines.
 */
#include "EssentialsRecords/EssentialsTestDatabase.h"
#include "ExerciseRowFixture.h"
#include "Platform/Core/Dispatch.h"
#include "Platform/Core/MemoryWarning.h"
#include "Templates/Essentials/View/Exercise/Rows/EssentialsExerciseItemBuilder.h"
#include "Templates/Essentials/View/Exercise/Rows/EssentialsExerciseModelBuilders.h"
#include "Utility/PulsetideStringUtils.h"

#include <QSemaphore>
#include <QTest>

using namespace exerciserows;
namespace Cell = EssentialsExerciseCellIdentifier;

namespace {

// The rows as short codes: "-" divider, "Q" quick note, "G" guide, "A".."D" template rows.
QString shape(const QList<pt::RowItem> &items)
{
    QStringList codes;
    for (const pt::RowItem &item : items) {
        // Rows are told apart by cell identifier only, not by their models.
        if (item.cellIdentifier == Cell::Divider)
            codes << QStringLiteral("-");
        else if (item.cellIdentifier == Cell::QuickNotes)
            codes << QStringLiteral("Q");
        else if (item.cellIdentifier == Cell::Guide)
            codes << QStringLiteral("G");
        else
            codes << item.cellIdentifier.mid(QStringLiteral("EssentialsExercise").size(), 1);
    }
    return codes.join(QLatin1Char(' '));
}

// A colour as the tables write it: "nil" for none.
QString colourText(const QColor &colour)
{
    // HexArgb puts alpha first, so an opaque "#ff0000" reads back as "#ffff0000", and "#8000ff00"
    // keeps its 80 alpha.
    return colour.isValid() ? colour.name(QColor::HexArgb) : QStringLiteral("nil");
}

// Returns the value fields of whichever of the four template cell models the variant holds, in
// field order: 2 for A, 3 for B, 4 for C and 7 for D. Any other model gives an empty list, so
// divider, quick note and guide rows compare as equal empty lists.
QStringList templateValues(const QVariant &model)
{
    if (model.metaType() == QMetaType::fromType<EssentialsExerciseACellModel>()) {
        const auto m = model.value<EssentialsExerciseACellModel>();
        return {m.value1, m.value2};
    }
    if (model.metaType() == QMetaType::fromType<EssentialsExerciseBCellModel>()) {
        const auto m = model.value<EssentialsExerciseBCellModel>();
        return {m.value1, m.value2, m.value3};
    }
    if (model.metaType() == QMetaType::fromType<EssentialsExerciseCCellModel>()) {
        const auto m = model.value<EssentialsExerciseCCellModel>();
        return {m.value1, m.value2, m.value3, m.value4};
    }
    if (model.metaType() == QMetaType::fromType<EssentialsExerciseDCellModel>()) {
        const auto m = model.value<EssentialsExerciseDCellModel>();
        return {m.value1, m.value2, m.value3, m.value4, m.value5, m.value6, m.value7};
    }
    return {};
}

} // namespace

class TestExerciseItemBuilder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Drops what was held in memory before the new database opens, so records from an earlier
        // slot cannot leak into this one.
        pt::MemoryPressure::purgeAll();
        // The optional lets each slot build a new database and lets cleanup() destroy it.
        m_db.emplace();
        QVERIFY(m_db->isOpen());
    }
    void cleanup() { m_db.reset(); }

    void emptinessIsWhiteSpaceAndLineBreaks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trimmed");
        QTest::addColumn<bool>("empty");
        QTest::newRow("null") << QString() << QString() << true;
        QTest::newRow("empty") << ""
                               << "" << true;
        QTest::newRow("one space") << " "
                                   << "" << true;
        QTest::newRow("line breaks and tabs") << "\n\t\r\n "
                                              << "" << true;
        // A no-break space and an em space count as white space, like ASCII blanks.
        QTest::newRow("no-break space") << QStringLiteral("\u00a0\u2003") << "" << true;
        QTest::newRow("text with spaces") << " x "
                                          << "x" << false;
        QTest::newRow("inner space kept") << "\na b\n"
                                          << "a b" << false;
    }
    void emptinessIsWhiteSpaceAndLineBreaks()
    {
        QFETCH(QString, text);
        QFETCH(QString, trimmed);
        QFETCH(bool, empty);
        QCOMPARE(PulsetideStringUtils::pt_trim(text), trimmed);
        QCOMPARE(PulsetideStringUtils::pt_isEmpty(text), empty);
        QCOMPARE(PulsetideStringUtils::pt_isNotEmpty(text), !empty);
    }

    // The worked example: TEMPLATE_B, a short description, E1 (3 columns), a divider exercise,
    // E2 (3 columns), E3 (2 columns: no row) and a guide.
    void templateBExample_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("cellIdentifier");
        QTest::addColumn<bool>("showTop");
        QTest::addColumn<bool>("showBottom");
        QTest::addColumn<QString>("topColor");
        QTest::addColumn<QString>("bottomColor");
        const QString white = QStringLiteral("#ffffffff");
        const QString e1 = QStringLiteral("#ffff0000");
        const QString e2 = QStringLiteral("#8000ff00");
        const QString nil = QStringLiteral("nil");
        // Dividers are named divider_0 to divider_4 in the order they appear. The divider exercise
        // e2 becomes divider_2 and does not keep its own identifier. A half is shown only beside a
        // quick note or template row, taking that row's colour; white comes from the quick note. A
        // half beside the guide or the list edge is hidden and nil.
        QTest::newRow("0") << 0 << "divider_0" << Cell::Divider << false << true << nil << white;
        QTest::newRow("1") << 1 << Cell::QuickNotes << Cell::QuickNotes << false << false << nil
                           << nil;
        QTest::newRow("2") << 2 << "divider_1" << Cell::Divider << true << true << white << e1;
        // Template rows keep their exercise's identifier. The third exercise is e3, because the
        // divider took e2.
        QTest::newRow("3") << 3 << "e1" << Cell::B << false << false << nil << nil;
        QTest::newRow("4") << 4 << "divider_2" << Cell::Divider << true << true << e1 << e2;
        // e4 has 2 columns, which TEMPLATE_B does not accept, so it gives no row and adds no
        // divider of its own.
        QTest::newRow("5") << 5 << "e3" << Cell::B << false << false << nil << nil;
        QTest::newRow("6") << 6 << "divider_3" << Cell::Divider << true << false << e2 << nil;
        QTest::newRow("7") << 7 << Cell::Guide << Cell::Guide << false << false << nil << nil;
        QTest::newRow("8") << 8 << "divider_4" << Cell::Divider << false << false << nil << nil;
    }
    void templateBExample()
    {
        QFETCH(int, index);
        QFETCH(QString, identifier);
        QFETCH(QString, cellIdentifier);
        QFETCH(bool, showTop);
        QFETCH(bool, showBottom);
        QFETCH(QString, topColor);
        QFETCH(QString, bottomColor);
        storeClass(QStringLiteral("TEMPLATE_B"));
        const auto routine = makeRoutine(QStringLiteral("3:#ff0000 div 3:#8000ff00 2"),
                                         QStringLiteral("Warm up first."), QStringLiteral("Form"));
        const QList<pt::RowItem> items = EssentialsExerciseItemBuilder().itemsForRoutine(routine);
        QCOMPARE(shape(items), QStringLiteral("- Q - B - B - G -"));
        const pt::RowItem &item = items.at(index);
        QCOMPARE(item.identifier, identifier);
        QCOMPARE(item.cellIdentifier, cellIdentifier);
        // No row is put in a named section.
        QVERIFY(item.sectionName.isNull());
        if (cellIdentifier != Cell::Divider)
            return;
        const auto model = item.data.value<EssentialsExerciseDividerCellModel>();
        QCOMPARE(model.showTop, showTop);
        QCOMPARE(model.showBottom, showBottom);
        QCOMPARE(colourText(model.topColor), topColor);
        QCOMPARE(colourText(model.bottomColor), bottomColor);
    }

    void rowsOfARoutine_data()
    {
        QTest::addColumn<QString>("templateKey");
        QTest::addColumn<QString>("exercises");
        QTest::addColumn<QString>("shortDescription");
        QTest::addColumn<QString>("guide"); // null: no guide
        QTest::addColumn<QString>("expected");
        const QString noGuide;
        // An empty routine and a whitespace-only description both fall back to the No Content
        // quick note.
        QTest::newRow("empty routine: No Content") << "TEMPLATE_A"
                                                   << ""
                                                   << "" << noGuide << "- Q -";
        QTest::newRow("blank description: No Content") << "TEMPLATE_A"
                                                       << ""
                                                       << " \n\t" << noGuide << "- Q -";
        // A routine with only divider exercises yields no rows at all, not even No Content.
        QTest::newRow("only divider exercises: nothing") << "TEMPLATE_A"
                                                         << "div div div"
                                                         << "" << noGuide << "";
        QTest::newRow("one divider exercise: nothing") << "TEMPLATE_C"
                                                       << "div"
                                                       << "" << noGuide << "";
        // The template key is matched with its case, so "template_a" names no template. Its
        // 2-column exercises give no row, and the routine shows No Content as if it were empty.
        QTest::newRow("wrong letter case: no exercise rows") << "template_a"
                                                             << "2 2"
                                                             << "" << noGuide << "- Q -";
        // Only the exercise with exactly the template's column count gets a row. With no quick
        // note and no guide, that row stands without dividers around it.
        QTest::newRow("A needs exactly 2 columns") << "TEMPLATE_A"
                                                   << "3 2 1"
                                                   << "" << noGuide << "A";
        QTest::newRow("B needs exactly 3 columns") << "TEMPLATE_B"
                                                   << "2 3 4"
                                                   << "" << noGuide << "B";
        QTest::newRow("C needs exactly 4 columns") << "TEMPLATE_C"
                                                   << "3 4 7"
                                                   << "" << noGuide << "C";
        QTest::newRow("D needs exactly 7 columns") << "TEMPLATE_D"
                                                   << "4 7 6"
                                                   << "" << noGuide << "D";
        // "2 div div 2" gives A, one divider, A: two divider exercises in a row leave a single
        // divider row.
        QTest::newRow("adjacent dividers collapse") << "TEMPLATE_A"
                                                    << "2 div div 2"
                                                    << "" << noGuide << "A - A";
        QTest::newRow("leading and trailing dividers stay single") << "TEMPLATE_A"
                                                                   << "div 2 div"
                                                                   << "" << noGuide << "- A -";
        QTest::newRow("guide alone keeps No Content away") << "TEMPLATE_A"
                                                           << ""
                                                           << ""
                                                           << "Form"
                                                           << "- G -";
        QTest::newRow("description alone") << "TEMPLATE_A"
                                           << ""
                                           << "Note" << noGuide << "- Q -";
        QTest::newRow("description, divider, guide collapse") << "TEMPLATE_A"
                                                              << "div"
                                                              << "Note"
                                                              << "Form"
                                                              << "- Q - G -";
        // The 5-column exercise makes no row, yet its presence keeps No Content away, so only the
        // guide is shown.
        QTest::newRow("exercise without a row, and a guide") << "TEMPLATE_A"
                                                             << "5"
                                                             << ""
                                                             << "Form"
                                                             << "- G -";
    }
    void rowsOfARoutine()
    {
        QFETCH(QString, templateKey);
        QFETCH(QString, exercises);
        QFETCH(QString, shortDescription);
        QFETCH(QString, guide);
        QFETCH(QString, expected);
        storeClass(templateKey);
        const auto routine = makeRoutine(exercises, shortDescription, guide);
        const QList<pt::RowItem> items = EssentialsExerciseItemBuilder().itemsForRoutine(routine);
        QCOMPARE(shape(items), expected);
        // Identifiers are unique, so a row model diff can tell the rows apart.
        QSet<QString> identifiers;
        // A QSet drops duplicates, so a size smaller than the row count means two rows share an
        // identifier.
        for (const pt::RowItem &item : items)
            identifiers.insert(item.identifier);
        QCOMPARE(identifiers.size(), items.size());
    }

    // The guide row names the guide; a guide that is only a video (no title) is named by its
    // routine, so that the row does not show its icons alone.
    void guideRowTitle_data()
    {
        QTest::addColumn<QString>("guideTitle");
        QTest::addColumn<QString>("shown");
        QTest::newRow("titled guide") << "About Round 1"
                                      << "About Round 1";
        QTest::newRow("video only") << ""
                                    << "Round 1";
        QTest::newRow("blank title") << " \n"
                                     << "Round 1";
    }
    void guideRowTitle()
    {
        QFETCH(QString, guideTitle);
        QFETCH(QString, shown);
        storeClass(QStringLiteral("TEMPLATE_A"));
        // The QFETCHed "" is empty but not null, so makeRoutine still attaches a guide with a
        // blank title.
        const auto routine = makeRoutine(QString(), QString(), guideTitle);
        routine->setTitle(QStringLiteral("Round 1"));
        const QList<pt::RowItem> items = EssentialsExerciseItemBuilder().itemsForRoutine(routine);
        QCOMPARE(shape(items), QStringLiteral("- G -"));
        // Index 1 is the guide row between its two dividers.
        const auto model = items.at(1).data.value<EssentialsExerciseGuideCellModel>();
        QCOMPARE(model.title, shown);
        // The icon and disclosure are set even when the title falls back to the routine's.
        QVERIFY(!model.icon.isEmpty() && !model.disclosure.isEmpty());
    }

    // A divider exercise is a divider row under any template key, even one naming none.
    void rowOfOneExercise_data()
    {
        QTest::addColumn<QString>("templateKey");
        QTest::addColumn<QString>("exercise");
        QTest::addColumn<QString>("expected"); // empty: no row
        QTest::newRow("divider, no template") << "UNIVERSAL"
                                              << "div"
                                              << "-";
        QTest::newRow("divider with 2 columns under A") << "TEMPLATE_A"
                                                        << "div"
                                                        << "-";
        QTest::newRow("columns, no template") << "UNIVERSAL"
                                              << "2"
                                              << "";
        QTest::newRow("columns, no program") << ""
                                             << "2"
                                             << "";
        QTest::newRow("A with 2 columns") << "TEMPLATE_A"
                                          << "2"
                                          << "A";
        QTest::newRow("A with 3 columns") << "TEMPLATE_A"
                                          << "3"
                                          << "";
    }
    void rowOfOneExercise()
    {
        QFETCH(QString, templateKey);
        QFETCH(QString, exercise);
        QFETCH(QString, expected);
        // An empty key stores nothing, so the builder finds neither a program nor a class.
        if (!templateKey.isEmpty())
            storeClass(templateKey);
        const auto routine = makeRoutine(exercise, {});
        const auto item = EssentialsExerciseItemBuilder().itemWithExerciseInRoutine(
            routine->exercises().first(), routine);
        // A missing item becomes a null string, which QCOMPARE treats as equal to the empty
        // expected text.
        QCOMPARE(item ? shape({*item}) : QString(), expected);
        if (item && expected == QLatin1String("A"))
            QCOMPARE(item->identifier, QStringLiteral("e1"));
    }

    void quickNoteAndGuideRowsCarryTheirTexts()
    {
        storeClass(QStringLiteral("TEMPLATE_A"));
        auto items = EssentialsExerciseItemBuilder().itemsForRoutine(
            makeRoutine({}, QStringLiteral("  Keep the *pace*.\n"), QStringLiteral("Form")));
        QCOMPARE(shape(items), QStringLiteral("- Q - G -"));
        // The short description as stored, untrimmed.
        QCOMPARE(items[1].data.value<EssentialsExerciseQuickNotesCellModel>().text,
                 QStringLiteral("  Keep the *pace*.\n"));
        const auto guide = items[3].data.value<EssentialsExerciseGuideCellModel>();
        // The guide row carries a fixed info symbol and a disclosure triangle along with the
        // guide's title.
        QCOMPARE(guide.icon, QStringLiteral("ℹ"));
        QCOMPARE(guide.title, QStringLiteral("Form"));
        QCOMPARE(guide.disclosure, QStringLiteral("▻"));

        // No exercises, a null description and no guide give the "No Content" text in the quick
        // note row.
        items = EssentialsExerciseItemBuilder().itemsForRoutine(makeRoutine({}, {}));
        QCOMPARE(items[1].data.value<EssentialsExerciseQuickNotesCellModel>().text,
                 QStringLiteral("No Content"));
        // A null routine gives an empty list rather than the No Content rows.
        QVERIFY(EssentialsExerciseItemBuilder().itemsForRoutine(nullptr).isEmpty());
    }

    void dividerHalvesTakeTheShadesAround_data()
    {
        QTest::addColumn<QString>("exercises");
        QTest::addColumn<QString>("topColor");
        QTest::addColumn<QString>("bottomColor");
        // Each routine starts with a template row and has no quick note, so items[1] is the first
        // divider. It is named divider_0 because none comes before it.
        QTest::newRow("two shaded rows") << "2:#ff0000 div div 2:#0000ff"
                                         << "#ffff0000"
                                         << "#ff0000ff";
        // A template row without a shade is still a shaded row: its nil shade is copied.
        QTest::newRow("a row without shade") << "2 div 2:#0000ff"
                                             << "nil"
                                             << "#ff0000ff";
        // The trailing divider has no row below it, so its bottom colour is nil.
        QTest::newRow("quick note below is white") << "2:#ff0000 div"
                                                   << "#ffff0000"
                                                   << "nil";
    }
    void dividerHalvesTakeTheShadesAround()
    {
        QFETCH(QString, exercises);
        QFETCH(QString, topColor);
        QFETCH(QString, bottomColor);
        storeClass(QStringLiteral("TEMPLATE_A"));
        const auto items =
            EssentialsExerciseItemBuilder().itemsForRoutine(makeRoutine(exercises, {}));
        QCOMPARE(items[1].identifier, QStringLiteral("divider_0"));
        const auto model = items[1].data.value<EssentialsExerciseDividerCellModel>();
        QCOMPARE(colourText(model.topColor), topColor);
        QCOMPARE(colourText(model.bottomColor), bottomColor);
    }

    // Each field takes the column at its place in the list, whatever the column's own position.
    void templateModelsTakeColumnsByIndex_data()
    {
        QTest::addColumn<QString>("templateKey");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("expected"); // "<nil>" for a null text
        const QString nil = QStringLiteral("<nil>");
        QTest::newRow("A, blank second column")
            << "TEMPLATE_A" << QStringList{"Lunge", " "} << QStringList{"Lunge", nil};
        QTest::newRow("B, spaces around kept") << "TEMPLATE_B" << QStringList{" x ", "\n", "3 sets"}
                                               << QStringList{" x ", nil, "3 sets"};
        QTest::newRow("C, in list order")
            << "TEMPLATE_C" << QStringList{"a", "b", "c", "d"} << QStringList{"a", "b", "c", "d"};
        QTest::newRow("D, empty texts")
            << "TEMPLATE_D" << QStringList{"1", "", "3", "", "5", "\t", "7"}
            << QStringList{"1", nil, "3", nil, "5", nil, "7"};
    }
    void templateModelsTakeColumnsByIndex()
    {
        QFETCH(QString, templateKey);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, expected);
        // The exercise is never stored and no class is stored: these two static calls need only
        // the key and the exercise.
        auto exercise = pt::RecordStore::make<EssentialsExercise>();
        QList<EssentialsExerciseColumnPtr> records;
        for (int i = 0; i < columns.size(); ++i) {
            auto column = pt::RecordStore::make<EssentialsExerciseColumn>();
            // Positions run n down to 1 against the list order. If the builder sorted by position,
            // the expected values would come out reversed.
            column->setPosition(quint64(columns.size() - i)); // reversed on purpose
            column->setValue(columns[i]);
            records << column;
        }
        exercise->setColumns(records);
        // The key is first turned into a cell class name, and that name picks which model type is
        // built.
        const QString cellClass = EssentialsExerciseItemBuilder::classForTemplateKey(templateKey);
        const QVariant model =
            EssentialsExerciseItemBuilder::modelWithExerciseWithClass(*exercise, cellClass);
        QStringList values;
        for (const QString &value : templateValues(model))
            values << (value.isNull() ? QStringLiteral("<nil>") : value);
        QCOMPARE(values, expected);
    }

    // The page builds its rows on the global queue; what it reads there gives the same rows.
    void buildsTheSameRowsOnAWorkerThread()
    {
        storeClass(QStringLiteral("TEMPLATE_D"));
        // Under TEMPLATE_D the two 7-column exercises after the divider become "D D": consecutive
        // template rows get no divider between them.
        const auto routine = makeRoutine(QStringLiteral("7:#eeeeee div 7 7:#dddddd"),
                                         QStringLiteral("Note"), QStringLiteral("Form"));
        pt::MemoryPressure::purgeAll(); // the worker reads the class from the store
        QList<pt::RowItem> onWorker;
        QSemaphore done;
        // The lambda captures by reference. onWorker is written before release(), and tryAcquire()
        // returns only after release(), so the main thread reads it only once the worker is done.
        pt::Dispatch::global([&] {
            onWorker = EssentialsExerciseItemBuilder().itemsForRoutine(routine);
            done.release();
        });
        // A ten-second limit makes a stuck worker fail the test instead of hanging it.
        QVERIFY(done.tryAcquire(1, 10000));
        const QList<pt::RowItem> onMain = EssentialsExerciseItemBuilder().itemsForRoutine(routine);
        QCOMPARE(shape(onWorker), QStringLiteral("- Q - D - D D - G -"));
        QCOMPARE(shape(onWorker), shape(onMain));
        for (qsizetype i = 0; i < onMain.size(); ++i) {
            QCOMPARE(onWorker[i].identifier, onMain[i].identifier);
            // For divider, quick note and guide rows, both sides are empty lists, so this compares
            // template values only.
            QCOMPARE(templateValues(onWorker[i].data), templateValues(onMain[i].data));
        }
    }

private:
    std::optional<EssentialsTestDatabase> m_db;
};

// Expands to a main() that runs every private slot under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestExerciseItemBuilder)
#include "tst_exerciseitembuilder.moc"
