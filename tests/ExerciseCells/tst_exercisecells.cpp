/*
 * Builds the exercise cells from their models and measures and lays them out the way the table
 * does, then checks the resulting frames, heights, colours, fonts and which node is chosen for a
 * row. The helpers build models and run the measure, frame and layout steps in the required order.
 * initTestCase loads the brand configuration from the source bundle, and init resets the main
 * screen before each test. The data-driven tests pair each `_data` table with `QFETCH`. The last
 * test compares frames built on a dispatch worker with frames built on the test thread.
 */
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Dispatch.h"
#include "Platform/UI/Screen.h"
#include "Services/Brand/BrandService.h"
#include "Support/TestSupport.h"
#include "Templates/Essentials/View/Exercise/Cells/EssentialsExerciseCells.h"

#include <QSemaphore>
#include <QTest>
#include <functional>

namespace {

// Measures and lays a cell out as the table does.
template <typename Cell> Cell &measured(Cell &cell, qreal tableWidth = 320)
{
    // Measuring against an infinite height lets the cell report its natural height for the width.
    // The frame must be set to that size before layoutTree, which places the subnodes inside it.
    const QSizeF size = cell.measure(QSizeF(tableWidth, std::numeric_limits<qreal>::infinity()));
    cell.setFrame(QRectF(QPointF(0, 0), size));
    cell.layoutTree();
    return cell;
}

qreal textHeight(const pt::TextNode *node)
{
    // The tests read a height of 0 as a text with no content, as heightsSkipEmptyLines checks
    // against null model values.
    return node->calculatedSize().height();
}

QString round3(qreal value)
{
    // Units are fractions, so they are compared as three-decimal strings instead of by exact
    // floating-point equality. For example, 24.58333 becomes "24.583".
    return QString::number(value, 'f', 3);
}

// Everything the layout of a tree decided, for comparing two builds.
QList<QRectF> frames(const pt::DisplayNode &node)
{
    // Pre-order walk: a node's own frame comes first, then each subtree depth-first, so two lists
    // are equal only when both trees have the same shape and the same frames.
    QList<QRectF> result{node.frame()};
    for (const auto &sub : node.subnodes())
        result += frames(*sub);
    return result;
}

EssentialsExerciseACellModel aModel(const QString &v1, const QString &v2)
{
    EssentialsExerciseACellModel model;
    model.value1 = v1;
    model.value2 = v2;
    return model;
}

EssentialsExerciseBCellModel bModel(const QString &v1, const QString &v2, const QString &v3)
{
    EssentialsExerciseBCellModel model;
    model.value1 = v1;
    model.value2 = v2;
    model.value3 = v3;
    return model;
}

EssentialsExerciseDCellModel dModel(const QStringList &values)
{
    EssentialsExerciseDCellModel model;
    // Index i of values fills field i + 1. QStringList::value returns a null QString past the end,
    // so a list shorter than seven leaves the trailing fields null.
    QString *fields[] = {&model.value1, &model.value2, &model.value3, &model.value4,
                         &model.value5, &model.value6, &model.value7};
    for (int i = 0; i < 7; ++i)
        *fields[i] = values.value(i);
    return model;
}

} // namespace

class TestExerciseCells : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The brand configuration is read from the source bundle. The font checks make the whole
        // suite fail early if sizes 15 and 24, which the tests use below, are missing.
        pt::Bundle::main().setRoot(pt::test::sourceBundleDir());
        BrandService::shared().loadConfig();
        QVERIFY(BrandService::shared().textFontForSize(15));
        QVERIFY(BrandService::shared().iconFontForSize(24));
    }
    // The screen is reset before every test function so no test sees screen state left by another.
    void init() { pt::Screen::main().reset(); }

    // Units and left edges on a 320-point screen, whatever width the table measures against.
    void gridUnitsAndColumns()
    {
        // The A cell is measured at 300 but still comes out 320 wide, so its width follows the
        // screen rather than the measuring width. The expected units fit 12 units per row after a
        // 10 margin on each side and 5 between columns. A row with one gap gives (320 - 20 - 5) /
        // 12 = 24.583, and two gaps give 290 / 12 = 24.167.
        EssentialsExerciseACell a(aModel(QStringLiteral("Lunge"), QStringLiteral("12 reps")));
        measured(a, 300);
        QCOMPARE(a.frame().width(), 320.0);
        QCOMPARE(round3(a.row1CellSize()), QStringLiteral("25.000"));
        QCOMPARE(round3(a.row2CellSize()), QStringLiteral("25.000"));

        EssentialsExerciseBCell b(
            bModel(QStringLiteral("Squat"), QStringLiteral("3x"), QStringLiteral("Slow")));
        // Column 2 of B starts after the margin, 8 units and one gap: 10 + 8 × 24.583 + 5 =
        // 211.667.
        measured(b);
        QCOMPARE(round3(b.row1CellSize()), QStringLiteral("24.583"));
        QCOMPARE(round3(b.row2CellSize()), QStringLiteral("25.000"));
        QCOMPARE(b.c1()->frame().topLeft(), QPointF(10, 10));
        QCOMPARE(round3(b.c2()->frame().x()), QStringLiteral("211.667"));

        EssentialsExerciseCCellModel cModel;
        cModel.value1 = QStringLiteral("Row");
        cModel.value2 = QStringLiteral("3");
        cModel.value3 = QStringLiteral("12");
        cModel.value4 = QStringLiteral("Pause");
        EssentialsExerciseCCell c(cModel);
        measured(c);
        QCOMPARE(round3(c.row1CellSize()), QStringLiteral("24.167"));
        // Column 3 of C starts after 10 units and two gaps: 10 + 10 × 24.167 + 10 = 261.667.
        QCOMPARE(round3(c.c2()->frame().x()), QStringLiteral("208.333"));
        QCOMPARE(round3(c.c3()->frame().x()), QStringLiteral("261.667"));

        EssentialsExerciseDCell d(dModel({"1", "Press", "x8", "Hold", "3", "5", "Note"}));
        measured(d);
        QCOMPARE(round3(d.row1CellSize()), QStringLiteral("24.167"));
        QCOMPARE(round3(d.c2()->frame().x()), QStringLiteral("63.333")); // 2u + 15
        QCOMPARE(round3(d.c3()->frame().x()), QStringLiteral("261.667"));
        QCOMPARE(round3(d.c5()->frame().x()), QStringLiteral("208.333")); // 8u + 15
        // Row 3 of D holds only c7 and has no gaps, so its unit is (320 - 20) / 12 = 25.
        QCOMPARE(round3(d.row3CellSize()), QStringLiteral("25.000"));

        // A column's text wraps within its own units.
        QVERIFY(b.c1()->frame().width() <= 8 * b.row1CellSize());
    }

    void heightsSkipEmptyLines_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("rule");
        QTest::newRow("A, both columns") << QStringList{"Lunge", "12 reps"} << "a-both";
        QTest::newRow("A, second empty") << QStringList{"Lunge", QString()} << "a-first";
        QTest::newRow("A, both empty") << QStringList{QString(), QString()} << "a-none";
        QTest::newRow("D, line 2 empty")
            << QStringList{"1", "Press", "x8", QString(), QString(), QString(), "Note"} << "d-gap";
        QTest::newRow("D, all lines")
            << QStringList{"1", "Press", "x8", "Hold", "3", "5", "Note"} << "d-all";
        QTest::newRow("D, line 1 empty")
            << QStringList{QString(), QString(), QString(), "Hold", "3", "5", "Note"} << "d-no1";
    }
    void heightsSkipEmptyLines()
    {
        QFETCH(QStringList, values);
        QFETCH(QString, rule);
        if (rule.startsWith(QLatin1Char('a'))) {
            EssentialsExerciseACell cell(aModel(values[0], values[1]));
            measured(cell);
            const qreal h1 = textHeight(cell.c1());
            const qreal h2 = textHeight(cell.c2());
            // A null model value must give a zero-height text, and a non-null one a positive
            // height.
            QCOMPARE(h1 > 0, !values[0].isNull());
            QCOMPARE(h2 > 0, !values[1].isNull());
            // There is 10 of padding above and below, and 5 between two non-empty lines. An empty
            // line adds neither its height nor its gap. For example, both present gives 10 + h1 +
            // 5 + h2 + 10 = h1 + h2 + 25, and both empty leaves only the padding of 20.
            const qreal expected = rule == QLatin1String("a-both")    ? h1 + h2 + 25
                                   : rule == QLatin1String("a-first") ? h1 + 20
                                                                      : 20.0;
            QCOMPARE(cell.frame().height(), expected);
            QCOMPARE(cell.c1()->frame().y(), 10.0);
            if (rule == QLatin1String("a-both"))
                QCOMPARE(cell.c2()->frame().y(), 10 + h1 + 5);
            return;
        }
        EssentialsExerciseDCell cell(dModel(values));
        measured(cell);
        const qreal l1 =
            std::max({textHeight(cell.c1()), textHeight(cell.c2()), textHeight(cell.c3())});
        const qreal l2 =
            std::max({textHeight(cell.c4()), textHeight(cell.c5()), textHeight(cell.c6())});
        const qreal l3 = textHeight(cell.c7());
        if (rule == QLatin1String("d-gap")) {
            QCOMPARE(l2, 0.0);
            QCOMPARE(cell.c7()->frame().y(), 10 + l1);
            QCOMPARE(cell.frame().height(), 20 + l1 + l3);
        } else if (rule == QLatin1String("d-all")) {
            QCOMPARE(cell.c4()->frame().y(), 10 + l1 + 5);
            QCOMPARE(cell.c7()->frame().y(), 10 + l1 + 5 + l2 + 5);
            QCOMPARE(cell.frame().height(), 20 + l1 + l2 + l3 + 10);
        } else {
            QCOMPARE(l1, 0.0);
            QCOMPARE(cell.c4()->frame().y(), 10.0);
            QCOMPARE(cell.c7()->frame().y(), 10 + l2 + 5);
            QCOMPARE(cell.frame().height(), 20 + l2 + l3 + 5);
        }
    }

    void dividerFrames_data()
    {
        QTest::addColumn<bool>("showTop");
        QTest::addColumn<bool>("showBottom");
        QTest::addColumn<QRectF>("top");
        QTest::addColumn<QRectF>("line");
        QTest::addColumn<QRectF>("bottom");
        QTest::addColumn<qreal>("height");
        // Each shown half is 10 high and the line is 1 high. A hidden half gets an empty QRectF,
        // and the line moves up to take its place, so the height runs from 21 down to 1.
        QTest::newRow("both") << true << true << QRectF(0, 0, 320, 10) << QRectF(0, 10, 320, 1)
                              << QRectF(0, 11, 320, 10) << 21.0;
        QTest::newRow("top only") << true << false << QRectF(0, 0, 320, 10) << QRectF(0, 10, 320, 1)
                                  << QRectF() << 11.0;
        QTest::newRow("bottom only")
            << false << true << QRectF() << QRectF(0, 0, 320, 1) << QRectF(0, 1, 320, 10) << 11.0;
        QTest::newRow("neither") << false << false << QRectF() << QRectF(0, 0, 320, 1) << QRectF()
                                 << 1.0;
    }
    void dividerFrames()
    {
        QFETCH(bool, showTop);
        QFETCH(bool, showBottom);
        QFETCH(QRectF, top);
        QFETCH(QRectF, line);
        QFETCH(QRectF, bottom);
        QFETCH(qreal, height);
        EssentialsExerciseDividerCell cell(
            {true, QColor(Qt::red), QColor(Qt::blue), showTop, showBottom});
        measured(cell);
        QCOMPARE(cell.frame().height(), height);
        QCOMPARE(cell.top()->frame(), top);
        QCOMPARE(cell.line()->frame(), line);
        QCOMPARE(cell.bottom()->frame(), bottom);
        // The halves keep the model's colours even when hidden. The line's colour does not come
        // from the model.
        QCOMPARE(cell.top()->backgroundColor(), QColor(Qt::red));
        QCOMPARE(cell.bottom()->backgroundColor(), QColor(Qt::blue));
        QCOMPARE(cell.line()->backgroundColor(), QColor(QStringLiteral("#dddddd")));
        // The line lies above the halves.
        QCOMPARE(cell.subnodes().back().get(), cell.line());
    }

    void guideTitleCentredOnlyWhenShorter_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("centred");
        QTest::newRow("short title") << "Form" << true;
        QTest::newRow("title of several lines")
            << "How to breathe through every round of the class, and when to rest" << false;
    }
    void guideTitleCentredOnlyWhenShorter()
    {
        QFETCH(QString, title);
        QFETCH(bool, centred);
        EssentialsExerciseGuideCell cell({QStringLiteral("ℹ"), title, QStringLiteral("▻")});
        measured(cell);
        // The cell's height is its row's required height: the taller of title and icon plus 20 of
        // padding.
        const qreal height = cell.row1RequiredHeight();
        QCOMPARE(cell.frame().height(), height);
        QCOMPARE(round3(cell.row1CellSize()), QStringLiteral("24.583"));
        QCOMPARE(cell.icon()->frame().x(), 10.0);
        // The title starts after the margin, one unit and a gap (10 + 24.583 + 5). The disclosure
        // starts after 11 units and two gaps (10 + 270.417 + 10 = 290.417).
        QCOMPARE(round3(cell.title()->frame().x()), QStringLiteral("39.583"));
        QCOMPARE(round3(cell.disclosure()->frame().x()), QStringLiteral("290.417"));
        QCOMPARE(cell.icon()->frame().center().y(), height / 2);
        QCOMPARE(cell.disclosure()->frame().center().y(), height / 2);
        const qreal titleHeight = cell.title()->frame().height();
        // The title is centred only when it is shorter than the icon. Otherwise it is pinned to
        // the top padding, and the row grows to fit it.
        QCOMPARE(titleHeight < cell.icon()->frame().height(), centred);
        QCOMPARE(cell.title()->frame().y(), centred ? height / 2 - titleHeight / 2 : 10.0);
        QCOMPARE(height, std::max(titleHeight, cell.icon()->frame().height()) + 20);
    }

    // Every text of a row is in its colour; emphasis and strong keep their own faces.
    void markdownKeepsEmphasisAndColour()
    {
        // The cell is not measured here, because the attributed text can be checked without a
        // layout.
        EssentialsExerciseBCell cell(
            bModel(QStringLiteral("**Squat** *slow*"), QStringLiteral("3x"), QString()));
        const pt::AttributedText text = cell.c1()->attributedText();
        // The markdown markers are stripped, so offset 0 is in "Squat" and offset 6 is the first
        // letter of "slow".
        QCOMPARE(text.text(), QStringLiteral("Squat slow"));
        const QTextCharFormat strong = text.formatAt(0);
        const QTextCharFormat emphasis = text.formatAt(6);
        QCOMPARE(strong.foreground().color(), QColor(QStringLiteral("#3f3f3f")));
        QCOMPARE(emphasis.foreground().color(), QColor(QStringLiteral("#3f3f3f")));
        QCOMPARE(strong.font().family(), BrandService::shared().boldTextFontForSize(15)->family());
        QVERIFY(strong.font().bold());
        QVERIFY(emphasis.font().italic());
        // Column 2 uses a lighter colour than column 1, and an empty value gives an empty text
        // rather than a placeholder.
        QCOMPARE(cell.c2()->attributedText().color(), QColor(QStringLiteral("#999999")));
        QVERIFY(cell.c3()->attributedText().isEmpty());

        EssentialsExerciseQuickNotesCell note({QStringLiteral("No Content")});
        QCOMPARE(note.title()->attributedText().color(), QColor(QStringLiteral("#3f3f3f")));
        QCOMPARE(note.title()->attributedText().font(),
                 *BrandService::shared().textFontForSize(15));
        // An invalid QColor means the note sets no background of its own.
        QVERIFY(!note.backgroundColor().isValid());

        EssentialsExerciseGuideCell guide(
            {QStringLiteral("ℹ"), QStringLiteral("Form"), QStringLiteral("▻")});
        QCOMPARE(guide.icon()->attributedText().font(),
                 *BrandService::shared().iconFontForSize(24));
        QCOMPARE(guide.icon()->attributedText().color(), QColor(QStringLiteral("#999999")));
        QCOMPARE(guide.title()->attributedText().color(), QColor(QStringLiteral("#3f3f3f")));
    }

    void nodesForRows_data()
    {
        QTest::addColumn<QString>("cellIdentifier");
        QTest::addColumn<QVariant>("model");
        QTest::addColumn<QColor>("background");
        // A default QColor is invalid and stands for rows with no background.
        const QColor none;
        EssentialsExerciseACellModel shaded = aModel(QStringLiteral("a"), QStringLiteral("b"));
        shaded.shade = QColor(Qt::yellow);
        QTest::newRow("A, shaded")
            << "EssentialsExerciseACell" << QVariant::fromValue(shaded) << QColor(Qt::yellow);
        QTest::newRow("D, no shade") << "EssentialsExerciseDCell"
                                     << QVariant::fromValue(EssentialsExerciseDCellModel{}) << none;
        QTest::newRow("divider") << "EssentialsExerciseDividerCell"
                                 << QVariant::fromValue(EssentialsExerciseDividerCellModel{})
                                 << none;
        QTest::newRow("unknown") << "SomethingElse" << QVariant() << none;
    }
    void nodesForRows()
    {
        QFETCH(QString, cellIdentifier);
        QFETCH(QVariant, model);
        QFETCH(QColor, background);
        // The factory returns a node even for an unknown identifier. That node is not an
        // EssentialsExerciseCell, has no subnodes and has no background. A model's shade becomes
        // the node's background colour.
        const auto node = EssentialsExerciseCells::nodeForRow(cellIdentifier, model);
        QVERIFY(node);
        const bool known = cellIdentifier.startsWith(QLatin1String("EssentialsExercise"));
        QCOMPARE(dynamic_cast<EssentialsExerciseCell *>(node.get()) != nullptr, known);
        QCOMPARE(node->backgroundColor(), background);
        if (!known)
            QVERIFY(node->subnodes().empty());
    }

    // The table builds rows on a worker: the same cell comes out the same there.
    void measuresTheSameOnAWorkerThread()
    {
        // Each call builds fresh cells, so the worker run and the test-thread run share no nodes.
        const auto build = [] {
            std::vector<std::shared_ptr<pt::CellNode>> cells{
                std::make_shared<EssentialsExerciseDCell>(
                    dModel({"1", "**Press**", "x8", "Hold *still*", "3", "5",
                            "A long note "
                            "that wraps over "
                            "two lines at least"})),
                std::make_shared<EssentialsExerciseGuideCell>(EssentialsExerciseGuideCellModel{
                    QStringLiteral("ℹ"), QStringLiteral("Form"), QStringLiteral("▻")}),
                std::make_shared<EssentialsExerciseQuickNotesCell>(
                    EssentialsExerciseQuickNotesCellModel{QStringLiteral("Warm up _first_.")})};
            QList<QRectF> result;
            for (const auto &cell : cells)
                result += frames(measured(*cell));
            return result;
        };
        QList<QRectF> onWorker;
        QSemaphore done;
        // The result is assigned before release, so a successful acquire also makes the write to
        // onWorker visible to this thread.
        pt::Dispatch::global([&] {
            onWorker = build();
            done.release();
        });
        // The test waits at most ten seconds for the worker before failing.
        QVERIFY(done.tryAcquire(1, 10000));
        // The second build runs on the test thread, and its frames must match the worker's frame
        // for frame.
        QCOMPARE(onWorker, build());
    }

private:
    // It is a member, so it is constructed with the test object before initTestCase and lasts
    // until every test has run.
    pt::test::TempHome m_home;
};

// QTEST_MAIN supplies main, which runs the private slots in order. The moc include is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestExerciseCells)
#include "tst_exercisecells.moc"
