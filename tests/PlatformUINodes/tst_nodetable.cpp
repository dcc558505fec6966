/*
 * Drives NodeTableView end to end. Data-source blocks build rows on a worker, and each update is
 * committed in one step, in the order the updates were asked, or before returning in synchronous
 * mode. A batch update from RowDataModel::diff keeps the node of each row whose identifier and
 * data survive and rebuilds only new or changed rows. Touches are checked through the highlight
 * and select callbacks. View-backed and image nodes must make widgets and start loads on the main
 * thread, once their row is committed or shown. init and cleanup reset shared state around each
 * test.
 */
#include "NodeFixtures.h"
#include "Platform/Core/Dispatch.h"
#include "Platform/Core/ImageSource.h"
#include "Platform/UI/Indicators.h"
#include "Platform/UI/Nodes/ImageNode.h"
#include "Platform/UI/Nodes/ViewNode.h"
#include "Platform/UI/Screen.h"
#include "Support/TestSupport.h"

#include <QApplication>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

using namespace pt;
using namespace pt::test;

namespace {

// Rows given as blocks, for rows with view-backed or image nodes.
class BlockSource : public NodeTableDataSource
{
public:
    // numberOfRows gives the same count for every section.
    std::vector<NodeBlock> blocks;
    int numberOfRows(NodeTableView *, int) override { return int(blocks.size()); }
    NodeBlock nodeBlockForRow(NodeTableView *, const IndexPath &path) override
    {
        // at() throws past the end, so the table must never ask for a row beyond numberOfRows.
        return blocks.at(path.row);
    }
};

// Rows of "identifier=data" texts served from a row model, as list screens serve theirs.
class ModelSource : public NodeTableDataSource
{
public:
    // Tests replace the whole model and pass the old one to applyDiff. The source then serves the
    // new rows while the table moves from the old ones.
    RowDataModel model;
    std::function<void(const QString &)> beforeBuild; // runs inside the block, on its thread

    int numberOfRows(NodeTableView *, int section) override { return model.rowCount(section); }
    // The item is copied into the block, so a block run later on a worker still sees the row as it
    // was when asked, even after the test swaps the model. The identifier becomes the label and
    // the data the subtitle.
    NodeBlock nodeBlockForRow(NodeTableView *, const IndexPath &path) override
    {
        const RowItem item = model.item(path);
        auto hook = beforeBuild;
        return [item, hook] {
            if (hook)
                hook(item.identifier);
            return std::make_shared<RecordingCell>(item.identifier, item.data.toString());
        };
    }
};

// A row 100 points high holding a switch, which counts where and how often it is made.
struct SwitchCounts
{
    // views counts widgets made by the factory, and loads counts Switches reaching the load
    // callback. Equal counts mean every made widget was delivered.
    std::atomic<int> views{0};
    std::atomic<int> loads{0};
    // Once any factory call runs off the main thread, this is meant to stay true.
    std::atomic<bool> offMain{false};
};

class SwitchCell : public CellNode
{
public:
    // The counts are shared, so all rows in one test add to a single tally.
    explicit SwitchCell(std::shared_ptr<SwitchCounts> counts)
    {
        toggle = std::make_shared<ViewNode>(
            [counts] {
                counts->offMain = counts->offMain || !Dispatch::isMainThread();
                ++counts->views;
                return new Switch;
            },
            [counts](ViewNode &, QWidget *view) {
                if (qobject_cast<Switch *>(view))
                    ++counts->loads;
            });
        addSubnode(toggle);
    }
    std::shared_ptr<ViewNode> toggle;

protected:
    // Every row is 100 high at any width, so the 568-high table shows about six rows. The bounds
    // the test sets on early widget counts rest on this.
    QSizeF calculateSizeThatFits(const QSizeF &constrained) override
    {
        return {constrained.width(), 100};
    }
    // The switch is centered vertically: (100 - 31) / 2 = 34.5. Its right edge at 254 + 51 = 305
    // sits 15 in from a 320-wide row.
    void layout() override { toggle->setFrame(QRectF(254, 34.5, 51, 31)); }
};

// Splits each "identifier=data" at '='. value() gives an empty string for a missing part, so "a"
// alone has empty data, and anything after a second '=' is dropped. The third field is always the
// literal "cell".
RowDataModel modelOf(const QStringList &rows)
{
    QList<RowItem> items;
    for (const QString &row : rows) {
        const QStringList parts = row.split(QLatin1Char('='));
        items.append({parts.value(0), {}, QStringLiteral("cell"), parts.value(1)});
    }
    return RowDataModel(items);
}

// An image source that answers when told, as from the network.
class FakeImageSource : public ImageSource
{
public:
    QList<QUrl> loads;
    QList<bool> loadedOnMain;
    QList<Done> waiting;
    // Each call records its URL and whether it ran on the main thread, then parks its callback
    // until answerAll.
    quint64 load(const QUrl &url, int, Done done) override
    {
        loads.append(url);
        loadedOnMain.append(Dispatch::isMainThread());
        waiting.append(std::move(done));
        // Ids run from 1 in call order. cancel ignores them, so a cancelled load is still answered
        // by answerAll.
        return quint64(loads.size());
    }
    void cancel(quint64) override {}
    void answerAll(const QColor &color)
    {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(color);
        // std::exchange empties waiting before any callback runs, so a callback that starts a new
        // load adds to the fresh list, not the one being walked. Each waiter gets an 8 by 8 image
        // of the color, with true, which reaches the node's load handler as fromNetwork.
        for (const Done &done : std::exchange(waiting, {}))
            done(image, true, std::nullopt);
    }
};

} // namespace

class TestNodeTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Synchronous tables measure against the main screen's width, so it is reset before each test.
    // cleanup drops the fake image source so it cannot answer a later test.
    void init() { Screen::main().reset(); }
    void cleanup() { ImageSource::setShared(nullptr); }

    // Row c's hook signals reached and then blocks on gate, holding the worker mid-build. The test
    // can then check that rows a and b, though already built, are not yet shown.
    void rowsAreBuiltOnAWorkerAndCommittedWhole()
    {
        TextRowsSource source;
        source.rows = {"a", "b", "c", "d"};
        QSemaphore reached;
        QSemaphore gate;
        source.beforeBuild = [&](const QString &text) {
            if (text == "c") {
                reached.release();
                gate.acquire();
            }
        };
        NodeTableView table;
        table.resize(320, 568);
        table.setDataSource(&source);
        // The spy is attached before reloadData so the single commit cannot be missed.
        QSignalSpy commits(&table, &NodeTableView::updatesCommitted);

        table.reloadData();
        // Waits up to 5000 ms for the worker to reach row c. A timeout means no block got that
        // far.
        QVERIFY(reached.tryAcquire(1, 5000));
        // Rows a and b are built, c is being built: the table still shows nothing.
        spin(50);
        QCOMPARE(table.numberOfRows(0), 0);
        QVERIFY(table.hasPendingUpdates());
        QCOMPARE(commits.count(), 0);

        // Freeing the gate lets c finish, and all four rows then arrive in one commit.
        gate.release();
        QVERIFY(table.waitUntilAllUpdatesAreCommitted());
        QCOMPARE(commits.count(), 1);
        QCOMPARE(committedLabels(table), source.rows);
        qreal top = 0;
        for (int r = 0; r < 4; ++r) {
            RecordingCell *cell = recordingCell(table, r);
            // Each cell was made, measured and laid out exactly once, all on the same non-main
            // thread, so committing did not measure again.
            QVERIFY(cell->madeOn != QThread::currentThread());
            QCOMPARE(cell->measuredOn.load(), cell->madeOn);
            QCOMPARE(cell->laidOutOn.load(), cell->madeOn);
            QCOMPARE(cell->measures.load(), 1);
            QCOMPARE(cell->layouts.load(), 1);
            // Measured against the table's width, laid out from what was measured.
            QCOMPARE(cell->calculatedSize().width(), 320.0);
            QCOMPARE(cell->title->frame().topLeft(), QPointF(10, 10));
            // Rows stack without gaps: each rect starts where the one above ended and is as high
            // as its measured cell.
            QCOMPARE(table.rectForRow({0, r}),
                     QRectF(0, top, 320, cell->calculatedSize().height()));
            top += cell->calculatedSize().height();
        }
        QCOMPARE(table.contentHeight(), top);
        // Short content still fills the table, so its background shows down to the bottom.
        QCOMPARE(table.widget()->height(), 568);
    }

    void updatesCommitInTheOrderAsked()
    {
        ModelSource source;
        source.model = modelOf({"a=1", "b=1"});
        QSemaphore reached;
        QSemaphore gate;
        // exchange lets only the first build of "a" block, so any later build of it cannot hang
        // the test.
        std::atomic<bool> holdOnce = true;
        source.beforeBuild = [&](const QString &identifier) {
            if (identifier == "a" && holdOnce.exchange(false)) {
                reached.release();
                gate.acquire();
            }
        };
        NodeTableView table;
        table.resize(320, 568);
        table.setDataSource(&source);
        QList<QStringList> seen;
        // Takes the labels at each commit, so seen gets one entry per commit, in the order they
        // landed.
        connect(&table, &NodeTableView::updatesCommitted, this,
                [&] { seen.append(committedLabels(table)); });

        // The first build waits; a batch update asked meanwhile goes after it.
        table.reloadData();
        QVERIFY(reached.tryAcquire(1, 5000));
        // The diff runs from the model the table was asked to show, even though that first build
        // has not been committed yet.
        const RowDataModel old = source.model;
        source.model = modelOf({"c=1", "a=1", "b=2"});
        table.applyDiff(old, RowDataModel::diff(old, source.model));
        spin(20);
        QVERIFY(seen.isEmpty());
        gate.release();
        QVERIFY(table.waitUntilAllUpdatesAreCommitted());

        // Two commits: the reload's rows, then the diff's with c first. Row 2 is b, whose data
        // went from 1 to 2, so its subtitle must show 2.
        QCOMPARE(seen, QList<QStringList>({{"a", "b"}, {"c", "a", "b"}}));
        QCOMPARE(recordingCell(table, 2)->subtitle->attributedText().text(), QStringLiteral("2"));
    }

    // With synchronous set, reloadData builds, measures, lays out and commits on the calling
    // thread before it returns, so no wait is needed.
    void synchronousModeCommitsBeforeReturning()
    {
        TextRowsSource source;
        source.rows = {"a", "b"};
        NodeTableView table;
        table.setSynchronous(true);
        table.setDataSource(&source);
        table.reloadData();
        QVERIFY(!table.hasPendingUpdates());
        QCOMPARE(committedLabels(table), source.rows);
        QCOMPARE(recordingCell(table, 0)->madeOn, QThread::currentThread());
        QCOMPARE(recordingCell(table, 0)->laidOutOn.load(), QThread::currentThread());
        // Not yet given a frame: measured against the main screen's width.
        QCOMPARE(recordingCell(table, 0)->calculatedSize().width(), 320.0);
    }

    // A row kept with the same identifier and data keeps its node even when it moves. A row whose
    // data changes, such as "b=1" to "b=2", must get a new node.
    void batchUpdatesKeepTheNodesOfKeptRows_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("rebuilt"); // identifiers whose node is new
        QTest::newRow("insert first")
            << QStringList{"a=1", "b=1"} << QStringList{"x=1", "a=1", "b=1"} << QStringList{"x"};
        QTest::newRow("delete middle")
            << QStringList{"a=1", "b=1", "c=1"} << QStringList{"a=1", "c=1"} << QStringList{};
        QTest::newRow("move last first") << QStringList{"a=1", "b=1", "c=1"}
                                         << QStringList{"c=1", "a=1", "b=1"} << QStringList{};
        QTest::newRow("modify one")
            << QStringList{"a=1", "b=1"} << QStringList{"a=1", "b=2"} << QStringList{"b"};
        QTest::newRow("move and modify") << QStringList{"a=1", "b=1", "c=1"}
                                         << QStringList{"c=2", "b=1", "a=1"} << QStringList{"c"};
        QTest::newRow("everything new")
            << QStringList{"a=1"} << QStringList{"x=1", "y=1"} << QStringList{"x", "y"};
        QTest::newRow("to empty") << QStringList{"a=1", "b=1"} << QStringList{} << QStringList{};
        // "a" counts as rebuilt because nodesBefore has no entry for it, and value() then gives
        // null, which differs from any cell.
        QTest::newRow("from empty") << QStringList{} << QStringList{"a=1"} << QStringList{"a"};
    }
    void batchUpdatesKeepTheNodesOfKeptRows()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QStringList, rebuilt);
        ModelSource source;
        source.model = modelOf(before);
        NodeTableView table;
        table.resize(320, 568);
        table.setDataSource(&source);
        table.reloadData();
        QVERIFY(table.waitUntilAllUpdatesAreCommitted());
        // Nodes are keyed by label, and the pointers are only compared afterwards, never used.
        QHash<QString, CellNode *> nodesBefore;
        for (int r = 0; r < table.numberOfRows(0); ++r)
            nodesBefore.insert(recordingCell(table, r)->label, table.nodeForRow({0, r}));

        const RowDataModel old = source.model;
        source.model = modelOf(after);
        table.applyDiff(old, RowDataModel::diff(old, source.model));
        QVERIFY(table.waitUntilAllUpdatesAreCommitted());

        QStringList expected;
        for (const QString &row : after)
            expected.append(row.section(QLatin1Char('='), 0, 0));
        QCOMPARE(committedLabels(table), expected);
        qreal top = 0;
        for (int r = 0; r < table.numberOfRows(0); ++r) {
            RecordingCell *cell = recordingCell(table, r);
            // A row counts as rebuilt when its node differs from the one held before under the
            // same label.
            QCOMPARE(nodesBefore.value(cell->label) != cell, rebuilt.contains(cell->label));
            QCOMPARE(cell->subtitle->attributedText().text(),
                     after.at(r).section(QLatin1Char('='), 1));
            // Rows must stay packed after inserts, deletes and moves: each top equals the sum of
            // the heights above it.
            QCOMPARE(table.rectForRow({0, r}).top(), top);
            top += table.rectForRow({0, r}).height();
        }
    }

    // A press highlights and a release inside selects, with unhighlight in between. The locked row
    // ignores both a click and tapRow. A release outside the row unhighlights without selecting.
    void touchesHighlightAndSelectAllowedRows()
    {
        TextRowsSource source;
        source.rows = {"open", "locked"};
        source.notSelectable = {"locked"};
        NodeTableView table;
        table.resize(320, 568);
        table.setDataSource(&source);
        table.show();
        table.reloadData();
        QVERIFY(table.waitUntilAllUpdatesAreCommitted());

        QWidget *open = table.viewForRow({0, 0});
        QWidget *locked = table.viewForRow({0, 1});
        QVERIFY(open && locked);
        QCOMPARE(table.indexPathForRowAtPoint(table.rectForRow({0, 1}).center()),
                 std::optional<IndexPath>(IndexPath{0, 1}));

        // Points are in the row widget's own coordinates, so (20, 5) is near its top-left corner.
        QTest::mousePress(open, Qt::LeftButton, {}, QPoint(20, 5));
        QVERIFY(table.nodeForRow({0, 0})->isHighlighted());
        QTest::mouseRelease(open, Qt::LeftButton, {}, QPoint(20, 5));
        QVERIFY(!table.nodeForRow({0, 0})->isHighlighted());
        QVERIFY(table.nodeForRow({0, 0})->isSelected());
        QCOMPARE(source.events, QStringList({"highlight:open", "unhighlight:open", "select:open"}));

        table.deselectRow({0, 0});
        QVERIFY(!table.nodeForRow({0, 0})->isSelected());

        source.events.clear();
        QTest::mouseClick(locked, Qt::LeftButton, {}, QPoint(20, 5));
        // tapRow is the programmatic tap, and it must also respect shouldHighlightRow.
        table.tapRow({0, 1});
        QVERIFY(!table.nodeForRow({0, 1})->isHighlighted());
        QVERIFY(!table.nodeForRow({0, 1})->isSelected());
        QVERIFY(source.events.isEmpty());

        // Let go outside the row: highlighted, then not, and not selected.
        QTest::mousePress(open, Qt::LeftButton, {}, QPoint(20, 5));
        QTest::mouseRelease(open, Qt::LeftButton, {}, QPoint(20, open->height() + 30));
        QVERIFY(!table.nodeForRow({0, 0})->isSelected());
        QCOMPARE(source.events, QStringList({"highlight:open", "unhighlight:open"}));
    }

    void viewBackedNodesAreMadeOnTheMainThreadWhenTheirRowIsShown()
    {
        auto made = std::make_shared<SwitchCounts>();
        BlockSource source;
        // Thirty rows of 100 points make 3000 in all, far taller than the 568-point table, so the
        // last rows start off screen.
        for (int i = 0; i < 30; ++i)
            source.blocks.push_back([made] { return std::make_shared<SwitchCell>(made); });
        NodeTableView table;
        table.resize(320, 568);
        table.setDataSource(&source);
        table.show();
        table.reloadData();
        QVERIFY(table.waitUntilAllUpdatesAreCommitted());

        // The rows were built off the main thread, yet no widget factory may have run there.
        QVERIFY(!made->offMain);
        // Shown and the next screen's worth get widgets; rows far below do not yet.
        QVERIFY(table.viewForRow({0, 0}));
        QVERIFY(!table.viewForRow({0, 29}));
        QCOMPARE(made->views.load(), made->loads.load());
        const int early = made->views.load();
        QVERIFY(early > 5 && early < 30);

        // The switch widget must be a child of its row's widget, placed at the frame layout gave
        // it.
        auto *toggle = qobject_cast<Switch *>(table.nodeForRow({0, 2})->subnodes().at(0)->view());
        QVERIFY(toggle);
        QCOMPARE(toggle->parentWidget(), table.viewForRow({0, 2}));
        QCOMPARE(toggle->frame(), QRectF(254, 34.5, 51, 31));
        // A touch on the switch is the switch's, not the row's.
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(toggle->isOn());
        QVERIFY(!table.nodeForRow({0, 2})->isSelected());

        // Scrolling to the bottom must make widgets for the last rows, again on the main thread,
        // with each made widget reaching the load callback.
        table.verticalScrollBar()->setValue(table.verticalScrollBar()->maximum());
        QVERIFY(table.viewForRow({0, 29}));
        QVERIFY(made->views.load() > early);
        QCOMPARE(made->loads.load(), made->views.load());
        QVERIFY(!made->offMain);
    }

    // The block sets a URL and a gray placeholder while it runs on the worker. The load must start
    // only after the commit, on the main thread. Once the fake answers red, the handler runs once
    // and sets the image.
    void imageNodesLoadOnTheMainThreadOnceShown()
    {
        auto images = std::make_shared<FakeImageSource>();
        ImageSource::setShared(images);
        const QUrl url(QStringLiteral("https://images.test/face.png"));
        // These are declared before the table, so they outlive the nodes whose handler refers to
        // them.
        std::atomic<int> handled = 0;
        std::atomic<bool> fromNetworkSeen = false;
        BlockSource source;
        source.blocks.push_back([&, url] {
            auto cell = std::make_shared<CellNode>();
            auto picture = std::make_shared<ImageNode>();
            QImage placeholder(8, 8, QImage::Format_ARGB32);
            placeholder.fill(Qt::gray);
            picture->setUrl(url, placeholder);
            picture->setLoadHandler([&](ImageNode &node, const QImage &image, bool fromNetwork) {
                ++handled;
                fromNetworkSeen = fromNetwork;
                node.setImage(image);
            });
            picture->setFrame(QRectF(10, 10, 8, 8));
            cell->addSubnode(picture);
            return cell;
        });
        NodeTableView table;
        table.resize(320, 568);
        table.setDataSource(&source);
        table.reloadData();
        QVERIFY(images->loads.isEmpty()); // nothing loads while the row is being built
        QVERIFY(table.waitUntilAllUpdatesAreCommitted());
        // The cast relies on the block having added exactly one subnode, the ImageNode.
        auto *picture = static_cast<ImageNode *>(table.nodeForRow({0, 0})->subnodes().at(0).get());
        QCOMPARE(images->loads, QList<QUrl>{url});
        QCOMPARE(images->loadedOnMain, QList<bool>{true});
        QCOMPARE(picture->image().pixelColor(0, 0), QColor(Qt::gray));
        // The checks right after expect the handler to have run within this call.
        images->answerAll(Qt::red);
        QCOMPARE(handled.load(), 1);
        QVERIFY(fromNetworkSeen);
        QCOMPARE(picture->image().pixelColor(0, 0), QColor(Qt::red));
    }
};

QTEST_MAIN(TestNodeTable)
#include "tst_nodetable.moc"
