/*
 * Checks how RowDataModel::diff turns two row lists into deleted, inserted, modified and moved
 * rows and sections, and how TableView and QuiltLayout act on such results. The helpers in the
 * anonymous namespace build models from short text rows and print index paths as "section.row", so
 * each expectation reads as a string. ModelSource feeds a table from a RowDataModel and records
 * each identifier it is asked a cell for, which lets the batch test prove that only modified and
 * inserted rows get new content. layOutInto applies a quilt's partial layout onto earlier frames
 * the way a view does, so the quilt tests also cover incremental updates of ListFrames.
 */
#include "Platform/UI/CollectionView.h"
#include "Platform/UI/ListView.h"
#include "Platform/UI/QuiltLayout.h"
#include "Platform/UI/RowDataModel.h"

#include <QScrollBar>
#include <QTest>

using namespace pt;

namespace {

// Rows written as "id" or "id=data" or "section/id=data".
RowDataModel model(const QStringList &rows)
{
    QList<RowItem> items;
    for (const QString &text : rows) {
        QString section;
        QString rest = text;
        // Only the first slash splits, so "x/a/b" gives section "x" and rest "a/b"; rows without a
        // slash all share the same empty section name.
        if (rest.contains('/')) {
            section = rest.section('/', 0, 0);
            rest = rest.section('/', 1);
        }
        const QString id = rest.section('=', 0, 0);
        // Everything after the first "=" is data, so "b=1" carries "1"; a row without "=" uses its
        // identifier as data, so "b" carries "b".
        const QString data = rest.contains('=') ? rest.section('=', 1) : id;
        // Every row gets the cell identifier "Cell", so all cells in these tests come from one
        // reuse queue.
        items.append({id, section, QStringLiteral("Cell"), data});
    }
    return RowDataModel(items);
}

QString paths(const QList<IndexPath> &list)
{
    QStringList out;
    // A path prints as section then row, so {0, 2} becomes "0.2"; an empty list gives the empty
    // string that the data rows use for none.
    for (const IndexPath &p : list)
        out.append(QStringLiteral("%1.%2").arg(p.section).arg(p.row));
    return out.join(' ');
}

QString changes(const QList<RowChange> &list)
{
    QStringList out;
    // Each change prints as old path, ">", new path, so "0.3>0.0" means the row at old row 3 of
    // section 0 now sits at row 0.
    for (const RowChange &c : list)
        out.append(QStringLiteral("%1.%2>%3.%4")
                       .arg(c.from.section)
                       .arg(c.from.row)
                       .arg(c.to.section)
                       .arg(c.to.row));
    return out.join(' ');
}

// A data source over a model that counts the cells it is asked for.
class ModelSource : public ListViewDataSource
{
public:
    RowDataModel rows;
    // Identifiers in the order cells were asked for; tests clear it just before the step they
    // measure.
    QStringList made;
    int numberOfSections(ListView *) override { return rows.sectionCount(); }
    int numberOfItems(ListView *, int section) override { return rows.rowCount(section); }
    ListCell *cellForItem(ListView *view, const IndexPath &path) override
    {
        // Dequeues by the row's cell identifier, so a cell the view handed back can come out again
        // here instead of a new one.
        ListCell *cell = view->dequeueReusableCell(rows.item(path).cellIdentifier);
        // The name "identifier=data" lets cellNames read back which row and which data a cell last
        // showed.
        cell->setObjectName(rows.item(path).identifier + "=" + rows.item(path).data.toString());
        made.append(rows.item(path).identifier);
        return cell;
    }
};

// Lays the quilt out as a view does, its answer applied onto the frames it gave before.
qreal layOutInto(QuiltLayout &quilt, ListFrames &frames, const QList<int> &counts, qreal width)
{
    const LaidOutFrames laid = quilt.layOut(counts, width);
    // Only frames from laid.from on are replaced; earlier ones stay as the previous call left
    // them, which the growing test compares with a layout built from scratch.
    frames.replaceFrom(counts, laid.from, laid.frames);
    return laid.height;
}

// Every item 1 by 1 but one row of each section, with the same insets all round.
std::function<QuiltSectionShapes(int, int)> largeRow(int row, qreal inset = 0)
{
    // Both arguments are ignored, so every section gets the same shapes: 1-by-1 blocks by default
    // and a 2-by-2 entry keyed by the given row.
    return [row, inset](int, int) {
        const QMarginsF insets(inset, inset, inset, inset);
        return QuiltSectionShapes{{QSize(1, 1), insets}, {{row, {QSize(2, 2), insets}}}};
    };
}

QStringList cellNames(const ListView &view)
{
    QStringList names;
    // Asks the view rather than the data source, so the names are those of the cells the view
    // currently holds for each path.
    for (int s = 0; s < view.numberOfSections(); ++s) {
        for (int r = 0; r < view.numberOfItems(s); ++r)
            names.append(view.cellForItem({s, r})->objectName());
    }
    return names;
}

} // namespace

class TestRowDiff : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the old and new rows in model() notation, then the expected deleted and
    // inserted paths and the modified and moved changes as the helpers print them.
    void diffBetweenModels_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<QString>("modified");
        QTest::addColumn<QString>("moved");

        QTest::newRow("same") << QStringList{"a", "b"} << QStringList{"a", "b"} << ""
                              << ""
                              << ""
                              << "";
        QTest::newRow("insert in the middle")
            << QStringList{"a", "c"} << QStringList{"a", "b", "c"} << ""
            << "0.1"
            << ""
            << "";
        QTest::newRow("delete first")
            << QStringList{"a", "b", "c"} << QStringList{"b", "c"} << "0.0"
            << ""
            << ""
            << "";
        QTest::newRow("modified data keeps identity")
            << QStringList{"a=1", "b=1"} << QStringList{"a=1", "b=2"} << ""
            << ""
            << "0.1>0.1"
            << "";
        QTest::newRow("one row moves to the end")
            << QStringList{"a", "b", "c", "d"} << QStringList{"b", "c", "d", "a"} << ""
            << ""
            << ""
            << "0.0>0.3";
        // Only b is reported as moved; a is taken to stay put, so one move describes the swap.
        QTest::newRow("swap") << QStringList{"a", "b"} << QStringList{"b", "a"} << ""
                              << ""
                              << ""
                              << "0.1>0.0";
        // A row can be both modified and moved; a modification pairs the old path with the new
        // one, here 0.0 with 0.2.
        QTest::newRow("move and modify")
            << QStringList{"a=1", "b", "c"} << QStringList{"b", "c", "a=2"} << ""
            << ""
            << "0.0>0.2"
            << "0.0>0.2";
        // Of a, b and d, only a counts as staying, so d (3 to 0) and b (1 to 1) are moves, listed
        // in their new order; b's new data also makes it modified, while c is deleted and e
        // inserted at row 2.
        QTest::newRow("everything at once")
            << QStringList{"a", "b=1", "c", "d"} << QStringList{"d", "b=2", "e", "a"} << "0.2"
            << "0.2"
            << "0.1>0.1"
            << "0.3>0.0 0.1>0.1";
        // Rows match by identifier, not position: h1 and h2 differ, so the row is deleted and
        // inserted rather than modified.
        QTest::newRow("new identity replaces a row")
            << QStringList{"h1"} << QStringList{"h2"} << "0.0"
            << "0.0"
            << ""
            << "";
        // Sections x and y keep their indexes; a goes from x row 0 to y row 1 as a move rather
        // than a delete plus an insert, and c is inserted at x row 0.
        QTest::newRow("row changes section")
            << QStringList{"x/a", "y/b"} << QStringList{"x/c", "y/b", "y/a"} << ""
            << "0.0"
            << ""
            << "0.0>1.1";
        // Row y/b arrives with the new section y, so no row insertion is listed for it.
        QTest::newRow("rows of a new section are covered by it")
            << QStringList{"x/a"} << QStringList{"x/a", "y/b"} << ""
            << ""
            << ""
            << "";
        // The nth a before pairs with the nth a after, so only the third occurrence is new.
        QTest::newRow("repeated identifiers stay distinct")
            << QStringList{"a", "a"} << QStringList{"a", "a", "a"} << ""
            << "0.2"
            << ""
            << "";
        // A repeated identifier is told apart by its occurrence, never by a made-up text that
        // a real identifier could equal.
        QTest::newRow("identifier that reads like a repeat's key")
            << QStringList{"a", "a"} << QStringList{"a", "a\u001f1"} << "0.1"
            << "0.1"
            << ""
            << "";
        // The first two a rows pair by occurrence and the other identifier pairs with itself, so
        // only the new second a is inserted.
        QTest::newRow("repeat beside an identifier that reads like its key")
            << QStringList{"a", "a\u001f1"} << QStringList{"a", "a", "a\u001f1"} << ""
            << "0.1"
            << ""
            << "";
        // Going from no sections to one lists no row changes, yet hasChanges must still hold
        // because the lists differ.
        QTest::newRow("from empty") << QStringList{} << QStringList{"a"} << ""
                                    << ""
                                    << ""
                                    << "";
    }

    void diffBetweenModels()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QString, deleted);
        QFETCH(QString, inserted);
        QFETCH(QString, modified);
        QFETCH(QString, moved);
        const RowDiff diff = RowDataModel::diff(model(before), model(after));
        QCOMPARE(paths(diff.deletedRows), deleted);
        QCOMPARE(paths(diff.insertedRows), inserted);
        QCOMPARE(changes(diff.modifiedRows), modified);
        QCOMPARE(changes(diff.movedRows), moved);
        // hasChanges must be false exactly when the inputs are equal, including diffs whose row
        // lists are all empty, as in "from empty".
        QCOMPARE(diff.hasChanges(), before != after);
        // Applying the diff to the old model must rebuild the new one exactly, so the lists above
        // carry enough to replay the change.
        QCOMPARE(RowDataModel::applying(model(before), diff, model(after)), model(after));
    }

    void sectionChanges()
    {
        const RowDiff diff =
            RowDataModel::diff(model({"x/a", "y/b", "z/c"}), model({"z/c", "x/a", "w/d"}));
        // Section y (old 1) is deleted and w (new 2) inserted; only z is listed as moved, from 2
        // to 0, while x's index change from 0 to 1 is not listed.
        QCOMPARE(diff.deletedSections, QList<int>{1});
        QCOMPARE(diff.insertedSections, QList<int>{2});
        QCOMPARE(diff.movedSections, (QList<SectionMove>{{2, 0}}));
        QVERIFY(diff.deletedRows.isEmpty());  // b went with its section
        QVERIFY(diff.insertedRows.isEmpty()); // d came with its section
    }

    void batchUpdateKeepsUntouchedCellsAndAsksOnlyForChangedOnes()
    {
        ModelSource source;
        TableView table;
        table.resize(320, 400);
        // The source is set before it has rows; nothing is read from it until reloadData.
        table.setDataSource(&source);
        source.rows = model({"a", "b=1", "c", "d"});
        table.reloadData();
        // QPointer turns null if the cell is destroyed, so the checks below tell a reused cell
        // from a deleted one.
        QPointer<ListCell> keptA = table.cellForItem({0, 0});
        QPointer<ListCell> keptD = table.cellForItem({0, 3});
        QPointer<ListCell> goneC = table.cellForItem({0, 2});
        // Cleared so only cells asked for during applyDiff are recorded.
        source.made.clear();

        const RowDataModel next = model({"d", "b=2", "e", "a"});
        const RowDiff diff = RowDataModel::diff(source.rows, next);
        source.rows = next;
        // applyDiff gets the old model and the diff, while the source already holds the new rows
        // for the cells it is asked to fill.
        table.applyDiff(model({"a", "b=1", "c", "d"}), diff);

        // Moved rows d and a keep their cells; only modified b and inserted e are asked for.
        QCOMPARE(source.made, (QStringList{"b", "e"}));
        QCOMPARE(cellNames(table), (QStringList{"d=d", "b=2", "e=e", "a=a"}));
        // a's cell followed its row from 0 to 3, and d's from 3 to 0.
        QCOMPARE(table.cellForItem({0, 3}), keptA.data());
        QCOMPARE(table.cellForItem({0, 0}), keptD.data());
        // c's cell went back to its queue and came out again for a changed row: no cell was
        // made or deleted for the update.
        QVERIFY(!goneC.isNull());
        QCOMPARE(table.contentView()->findChildren<ListCell *>().size(), 4);
        // Rows are 44 high, so the third row starts at 2 × 44 = 88 and spans the viewport's width.
        QCOMPARE(table.frameForItem({0, 2}), QRectF(0, 88, table.viewport()->width(), 44));
    }

    // Only the rows on screen (and half a screen around them) have cells; scrolling through a
    // long table hands them back and out again, never making more, and each shows its row.
    void scrollingReusesTheCellsOfRowsThatLeft()
    {
        QStringList ids;
        // A thousand 44-high rows make the table far taller than its 440-high window, which shows
        // 440 / 44 = 10 rows.
        for (int i = 0; i < 1000; ++i)
            ids.append(QStringLiteral("r%1").arg(i));
        ModelSource source;
        source.rows = model(ids);
        TableView table;
        table.resize(320, 440);
        table.setDataSource(&source);
        table.show();
        table.reloadData();
        auto cellCount = [&] {
            return int(table.contentView()->findChildren<ListCell *>().size());
        };
        QVERIFY2(cellCount() <= 16, qPrintable(QString::number(cellCount()))); // 10 rows shown
        // Frames are known for every row, even the last one, which has no cell: row 999 starts at
        // 999 × 44.
        QCOMPARE(table.frameForItem({0, 999}), QRectF(0, 999 * 44, table.viewport()->width(), 44));

        // Mid-list, half a screen above and below have cells too: 21 rows at most.
        QScrollBar *bar = table.verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        QVERIFY2(cellCount() <= 22, qPrintable(QString::number(cellCount())));
        // Steps of 97 are not a multiple of 44, so the scroll positions land part-way through
        // rows.
        for (int y = 0; y < bar->maximum(); y += 97) {
            bar->setValue(y);
            QVERIFY2(cellCount() <= 22, qPrintable(QString::number(cellCount())));
        }
        bar->setValue(bar->maximum());
        const QList<IndexPath> visible = table.indexPathsForVisibleItems();
        QVERIFY(visible.contains(IndexPath{0, 999}));
        for (const IndexPath &path : visible) {
            ListCell *cell = table.cellForItem(path);
            // Data equals identifier here, so row n's cell must be named "rn=rn"; any other name
            // means a reused cell still shows an old row.
            QCOMPARE(cell->objectName(), QStringLiteral("r%1=r%1").arg(path.row));
            QVERIFY(cell->isVisible());
            QCOMPARE(cell->frame(), table.frameForItem(path));
        }
    }

    // A quilt may place a later item above an earlier one (in a hole the earlier row left):
    // the items meeting a band are found all the same, in item order.
    void framesMeetingABandIncludeItemsPlacedInHoles()
    {
        QuiltLayout quilt;
        quilt.blockSize = QSizeF(100, 100);
        quilt.shapesForSection = largeRow(2);
        ListFrames index;
        // Three 100-wide columns in 300; item 2 needs two columns, finds no two free in the first
        // row and goes below, so item 3 fills the hole at x 200.
        layOutInto(quilt, index, {5}, 300);
        // Rows: 0 1 3 / 2 2 4 / 2 2 .
        QCOMPARE(index.frame({0, 3}), QRectF(200, 0, 100, 100));
        QCOMPARE(index.frame({0, 2}), QRectF(0, 100, 200, 200));
        // The band from 0 to 50 meets items 0, 1 and 3, listed in item order although item 2 was
        // placed between them.
        QCOMPARE(index.itemsMeeting(0, 50), (QList<IndexPath>{{0, 0}, {0, 1}, {0, 3}}));
        QCOMPARE(index.itemsMeeting(150, 160), (QList<IndexPath>{{0, 2}, {0, 4}}));
        // At 250 only item 2 reaches down; the third column there is empty.
        QCOMPARE(index.itemsMeeting(250, 260), (QList<IndexPath>{{0, 2}}));
        QCOMPARE(index.itemAt(QPointF(250, 50)), std::optional<IndexPath>(IndexPath{0, 3}));

        // Grown one item at a time, then shrunk, the index answers as one built at once.
        QuiltLayout growing;
        growing.blockSize = quilt.blockSize;
        growing.shapesForSection = quilt.shapesForSection;
        ListFrames grown;
        // The counts grow one at a time, then shrink, then jump by two, so replaceFrom is
        // exercised in each direction.
        for (const int count : {1, 2, 3, 4, 5, 4, 3, 5}) {
            layOutInto(growing, grown, {count}, 300);
            QuiltLayout once;
            once.blockSize = quilt.blockSize;
            once.shapesForSection = quilt.shapesForSection;
            ListFrames whole;
            layOutInto(once, whole, {count}, 300);
            QCOMPARE(grown.sections(), whole.sections());
            for (const qreal top : {0, 50, 150, 250})
                QCOMPARE(grown.itemsMeeting(top, top + 10), whole.itemsMeeting(top, top + 10));
        }
    }

    void emptyOldModelReloads()
    {
        ModelSource source;
        TableView table;
        // The table is loaded while the source is still empty, so the diff starts from no sections
        // at all.
        table.setDataSource(&source);
        table.reloadData();
        source.rows = model({"a", "b"});
        const RowDiff diff = RowDataModel::diff(RowDataModel(), source.rows);
        table.applyDiff(RowDataModel(), diff);
        QCOMPARE(cellNames(table), (QStringList{"a=a", "b=b"}));
    }

    void quiltPlacesTheLargeFirstTileAndFillsAround()
    {
        QuiltLayout quilt;
        quilt.blockSize = QSizeF(100, 150);
        quilt.contentInsets = QMarginsF(0, 10, 0, 10);
        // Item 0 takes 2 by 2 blocks and every item has a 3-point inset; blocks are 100 wide and
        // 150 high.
        quilt.shapesForSection = largeRow(0, 3);
        ListFrames index;
        const qreal height = layOutInto(quilt, index, {4}, 320);
        const ListFrames::Frames frames = index.sections();
        // x is 13: the 3-point inset plus 10, half of the 20 points that three 100-wide columns
        // leave in 320; y is the 10-point top inset plus 3; 194 × 294 is 200 × 300 less both
        // insets.
        QCOMPARE(frames[0].value(0), QRectF(13, 13, 194, 294));
        QCOMPARE(frames[0].value(1), QRectF(213, 13, 94, 144));
        // Item 2 sits in the second block row, beside the large tile: y = 10 + 150 + 3 = 163.
        QCOMPARE(frames[0].value(2), QRectF(213, 163, 94, 144));
        QCOMPARE(frames[0].value(3), QRectF(13, 313, 94, 144));
        // Three block rows of 150 between the 10-point top and bottom insets give 470.
        QCOMPARE(height, 10 + 3 * 150 + 10.0);

        // Laid out again, the same items keep their frames; an item that asks for other
        // blocks moves the others.
        QCOMPARE(layOutInto(quilt, index, {4}, 320), height);
        QCOMPARE(index.sections(), frames);
        quilt.shapesForSection = [](int, int) {
            return QuiltSectionShapes{{QSize(1, 1), QMarginsF(3, 3, 3, 3)}, {}};
        };
        // With every item 1 by 1, four items fill two rows of three columns, so the height drops
        // to 10 + 300 + 10.
        QCOMPARE(layOutInto(quilt, index, {4}, 320), 10 + 2 * 150 + 10.0);
        const ListFrames::Frames small = index.sections();
        QCOMPARE(small[0].value(1), QRectF(113, 13, 94, 144));
        // Item 3 wraps to the second row: y = 10 + 150 + 3 = 163.
        QCOMPARE(small[0].value(3), QRectF(13, 163, 94, 144));
    }
};

// Runs each private slot in turn, feeding every slot that has a _data slot with that slot's rows.
QTEST_MAIN(TestRowDiff)
#include "tst_rowdiff.moc"
