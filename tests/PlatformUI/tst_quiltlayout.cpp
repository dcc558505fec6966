#include "Platform/UI/CollectionView.h"
#include "Platform/UI/QuiltLayout.h"
#include "Platform/UI/RowDataModel.h"

#include <QScrollBar>
#include <QTest>

using namespace pt;

namespace {

constexpr qreal kInset = 3;

// A grid like the discover screen's: the first tile of each section 2 by 2 blocks, every
// other 1 by 1, all inset. It remembers how many frames its last answer placed.
class CountingQuilt : public QuiltLayout
{
public:
    CountingQuilt()
    {
        blockSize = QSizeF(100, 150);
        contentInsets = QMarginsF(0, 10, 0, 10);
        shapesForSection = [](int, int) {
            const QMarginsF insets(kInset, kInset, kInset, kInset);
            return QuiltSectionShapes{{QSize(1, 1), insets}, {{0, {QSize(2, 2), insets}}}};
        };
    }

    LaidOutFrames layOut(const QList<int> &itemsPerSection, qreal width) override
    {
        LaidOutFrames laid = QuiltLayout::layOut(itemsPerSection, width);
        lastPlaced = int(laid.frames.size());
        return laid;
    }

    int lastPlaced = -1;
};

class TileSource : public ListViewDataSource
{
public:
    RowDataModel rows;
    int numberOfSections(ListView *) override { return rows.sectionCount(); }
    int numberOfItems(ListView *, int section) override { return rows.rowCount(section); }
    ListCell *cellForItem(ListView *view, const IndexPath &path) override
    {
        ListCell *cell = view->dequeueReusableCell(QStringLiteral("Tile"));
        cell->setObjectName(rows.item(path).identifier);
        return cell;
    }
};

// A grid shown at phone width over the model, scrolled to the top.
struct Grid
{
    TileSource source;
    CollectionView view;
    CountingQuilt *quilt;

    explicit Grid(const RowDataModel &rows)
    {
        auto layout = std::make_unique<CountingQuilt>();
        quilt = layout.get();
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(320, 568);
        view.show();
        view.setDataSource(&source);
        view.setLayout(std::move(layout));
        source.rows = rows;
        view.reloadData();
    }

    // Every item's frame by its identifier.
    QHash<QString, QRectF> framesById() const
    {
        QHash<QString, QRectF> frames;
        for (int s = 0; s < source.rows.sectionCount(); ++s) {
            for (int r = 0; r < source.rows.rowCount(s); ++r)
                frames.insert(source.rows.item({s, r}).identifier, view.frameForItem({s, r}));
        }
        return frames;
    }
};

// Tiles named by section and number ("a3"), a tile "=x" in place of its usual data.
RowDataModel tiles(const QList<int> &perSection)
{
    QList<RowItem> items;
    for (int s = 0; s < perSection.size(); ++s) {
        const QString section(QChar('a' + s));
        for (int r = 0; r < perSection[s]; ++r) {
            const QString id = section + QString::number(r);
            items.append({id, section, QStringLiteral("Tile"), id});
        }
    }
    return RowDataModel(items);
}

enum class Change { Replace, Modify, Insert, Delete };

// The model with one change at the position: a tile of a new identity in place of the one
// there, the same tile with other data, a new tile before it, or the tile gone.
RowDataModel changed(const RowDataModel &rows, IndexPath at, Change change)
{
    QList<RowItem> items;
    for (int s = 0; s < rows.sectionCount(); ++s) {
        for (int r = 0; r <= rows.rowCount(s); ++r) {
            const bool here = IndexPath{s, r} == at;
            const bool exists = r < rows.rowCount(s);
            const QString section = rows.sectionName(s);
            if (here && change == Change::Insert)
                items.append({QStringLiteral("new"), section, QStringLiteral("Tile"), "new"});
            if (!exists)
                continue;
            RowItem item = rows.item({s, r});
            if (here && change == Change::Replace)
                item.identifier = QStringLiteral("new");
            if (here && change == Change::Modify)
                item.data = QStringLiteral("other");
            if (!(here && change == Change::Delete))
                items.append(item);
        }
    }
    return RowDataModel(items);
}

} // namespace

Q_DECLARE_METATYPE(Change)

class TestQuiltLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A change applied as a batch update gives every tile the frame a grid laid out from
    // scratch gives it, while the layout places only the tiles whose place changed: in a grid
    // of alike tiles a change anywhere moves the tiles after it one place along, and only the
    // last place is new (or gone).
    void oneChangeMovesOnlyWhatFollowsIt_data()
    {
        QTest::addColumn<QList<int>>("sections");
        QTest::addColumn<IndexPath>("at");
        QTest::addColumn<Change>("change");
        QTest::addColumn<int>("placed");     // frames the layout answers for the change
        QTest::addColumn<int>("firstMoved"); // position of the first tile whose frame changed

        QTest::newRow("far tile replaced")
            << QList<int>{3000} << IndexPath{0, 2500} << Change::Replace << 0 << -1;
        QTest::newRow("far tile's data changed")
            << QList<int>{3000} << IndexPath{0, 2500} << Change::Modify << 0 << -1;
        QTest::newRow("last tile replaced")
            << QList<int>{3000} << IndexPath{0, 2999} << Change::Replace << 0 << -1;
        QTest::newRow("insertion in the middle")
            << QList<int>{3000} << IndexPath{0, 1500} << Change::Insert << 1 << 1500;
        QTest::newRow("deletion in the middle")
            << QList<int>{3000} << IndexPath{0, 1500} << Change::Delete << 0 << 1500;
        QTest::newRow("insertion at the end")
            << QList<int>{3000} << IndexPath{0, 3000} << Change::Insert << 1 << -1;
        // The new first tile takes the large place; the old one becomes a small tile.
        QTest::newRow("insertion at the front")
            << QList<int>{3000} << IndexPath{0, 0} << Change::Insert << 1 << 0;
        QTest::newRow("first tile deleted")
            << QList<int>{3000} << IndexPath{0, 0} << Change::Delete << 0 << 0;
        // The next section's large tile moves one place: everything from it is placed again.
        QTest::newRow("insertion in the first of two sections")
            << QList<int>{1000, 1000} << IndexPath{0, 500} << Change::Insert << 1001 << 500;
        QTest::newRow("deletion in the second of two sections")
            << QList<int>{1000, 1000} << IndexPath{1, 500} << Change::Delete << 0 << 1500;
    }

    void oneChangeMovesOnlyWhatFollowsIt()
    {
        QFETCH(QList<int>, sections);
        QFETCH(IndexPath, at);
        QFETCH(Change, change);
        QFETCH(int, placed);
        QFETCH(int, firstMoved);

        const RowDataModel before = tiles(sections);
        Grid grid(before);
        const QList<IndexPath> shownBefore = grid.view.indexPathsForVisibleItems();
        const QHash<QString, QRectF> framesBefore = grid.framesById();
        QList<QRectF> byPosition;
        for (int i = 0; i < grid.view.totalNumberOfItems(); ++i)
            byPosition.append(grid.view.frameForItem(grid.view.frames().pathAt(i)));

        const RowDataModel after = changed(before, at, change);
        grid.source.rows = after;
        grid.view.applyDiff(before, RowDataModel::diff(before, after));
        QCOMPARE(grid.quilt->lastPlaced, placed);

        // The same frames as a grid that never saw the old model.
        Grid fresh(after);
        QCOMPARE(grid.view.totalNumberOfItems(), fresh.view.totalNumberOfItems());
        QCOMPARE(grid.view.frames().sections(), fresh.view.frames().sections());
        QCOMPARE(grid.view.contentView()->size(), fresh.view.contentView()->size());

        // Tiles before the change keep their frames; from the first that moved, each tile takes
        // the frame of the place it moved to.
        const QHash<QString, QRectF> framesAfter = grid.framesById();
        const int firstMovedOrEnd = firstMoved < 0 ? int(byPosition.size()) : firstMoved;
        for (int i = 0; i < grid.view.totalNumberOfItems(); ++i) {
            const IndexPath path = grid.view.frames().pathAt(i);
            const QString id = after.item(path).identifier;
            if (i < firstMovedOrEnd && i < byPosition.size())
                QCOMPARE(grid.view.frameForItem(path), byPosition[i]);
            if (id != QLatin1String("new") && i < firstMovedOrEnd)
                QCOMPARE(framesAfter.value(id), framesBefore.value(id));
        }

        // The tiles on screen have cells in their frames, as before the change.
        QCOMPARE(grid.view.indexPathsForVisibleItems().size(), shownBefore.size());
        for (const IndexPath &path : grid.view.indexPathsForVisibleItems()) {
            ListCell *cell = grid.view.cellForItem(path);
            QCOMPARE(cell->objectName(), after.item(path).identifier);
            QCOMPARE(cell->frame(), grid.view.frameForItem(path));
            QVERIFY(cell->isVisible());
        }
    }

    // Scrolled down a long grid, a change above the screen moves the tiles on screen and their
    // cells with them; scrolling back up finds every tile where a fresh grid has it.
    void changeAboveTheScreenMovesTheCellsOnScreen()
    {
        const RowDataModel before = tiles({3000});
        Grid grid(before);
        QScrollBar *bar = grid.view.verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        const RowDataModel after = changed(before, {0, 10}, Change::Insert);
        grid.source.rows = after;
        grid.view.applyDiff(before, RowDataModel::diff(before, after));
        Grid fresh(after);
        for (const IndexPath &path : grid.view.indexPathsForVisibleItems()) {
            QCOMPARE(grid.view.cellForItem(path)->objectName(), after.item(path).identifier);
            QCOMPARE(grid.view.cellForItem(path)->frame(), fresh.view.frameForItem(path));
        }
        for (int y = bar->value(); y >= 0; y -= 450) {
            bar->setValue(y);
            const auto shown = grid.view.frames().itemsMeeting(y, y + 568);
            QCOMPARE(shown, fresh.view.frames().itemsMeeting(y, y + 568));
            QVERIFY(!shown.isEmpty());
        }
    }
};

QTEST_MAIN(TestQuiltLayout)
#include "tst_quiltlayout.moc"
