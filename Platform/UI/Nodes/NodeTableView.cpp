/*
 * Builds table rows off the main thread and shows them on it. reloadData() and
 * performBatchUpdates() gather the data source's node blocks into an Update, and enqueue() queues
 * it. startNextUpdate() runs one Update at a time: build() makes and measures the nodes on a
 * worker, then commit() on the main thread assembles the new rows. commit() carries kept rows over
 * with their widgets, discards the rest, reindexes and lays everything out. loadVisibleRows()
 * gives widgets only to rows near the visible band. Presses from NodeRowView come back through
 * rowPressed()/rowReleased(), which drive highlight and selection through the data source.
 */
#include "Platform/UI/Nodes/NodeTableView.h"

#include "Platform/Core/Dispatch.h"
#include "Platform/UI/ListFrames.h"
#include "Platform/UI/Nodes/AccessibleNodes.h"
#include "Platform/UI/Nodes/NodeRowView.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/UiLogging.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>

namespace pt {

namespace {

// The scrolled content: paints the table's background behind the rows.
class NodeTableContent : public QWidget
{
public:
    // Keeps a pointer to the table's colour rather than a copy, so setBackgroundColor() only needs
    // to call update().
    explicit NodeTableContent(const QColor *background) : m_background(background) {}

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // A default (invalid) colour paints nothing, which leaves the translucent content
        // see-through.
        if (m_background->isValid()) {
            QPainter painter(this);
            painter.fillRect(event->rect(), *m_background);
        }
    }

private:
    const QColor *m_background; // the table's, which owns this widget
};

// A null block, a block that returns null and a block that throws all give an empty CellNode, so
// every built row has a node.
std::shared_ptr<CellNode> makeNode(const NodeBlock &block)
{
    std::shared_ptr<CellNode> node;
    // No exception may leave a worker's entry point; a failing block gives an empty cell.
    try {
        if (block)
            node = block();
    } catch (const std::exception &error) {
        qCWarning(lcUi) << "A table row's node block failed:" << error.what();
    } catch (...) {
        qCWarning(lcUi) << "A table row's node block failed";
    }
    return node ? node : std::make_shared<CellNode>();
}

// The cell's frame is its measured size at the origin; the row's height is later taken from
// calculatedSize().
void measureAndLayOut(CellNode &node, const QSizeF &constrained)
{
    const QSizeF size = node.measure(constrained);
    node.setFrame(QRectF(QPointF(0, 0), size));
    node.layoutTree();
}

} // namespace

NodeTableView::NodeTableView(QWidget *parent)
    : QScrollArea(parent), m_content(new NodeTableContent(&m_backgroundColor))
{
    AccessibleNodes::install();
    setFrameShape(QFrame::NoFrame);
    // A phone shows no scroll bars; the wheel still scrolls.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content widget is not stretched to the viewport; layoutRows() gives it its size.
    setWidgetResizable(false);
    m_content->setAttribute(Qt::WA_TranslucentBackground);
    setWidget(m_content);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // No frame until the owner gives one; measuring meanwhile uses the main screen's width.
    resize(0, 0);
    // Scrolling brings new rows into the band, so their widgets are made as they approach.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &NodeTableView::loadVisibleRows);
}

NodeTableView::~NodeTableView()
{
    // Accessible interfaces are deleted first; the loop below deletes views before m_sections, and
    // with it the nodes, is destroyed after this body.
    forgetAccessibleRows();
    // Views hold plain pointers to their nodes: they go first.
    for (auto &section : m_sections) {
        for (Row &row : section)
            delete row.view.data();
    }
}

void NodeTableView::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    m_content->update();
}

qreal NodeTableView::tableWidth() const
{
    // The scroll area's own rectangle: a hidden table's viewport learns its size only when
    // shown, and the table has neither frame nor scroll bars.
    return contentsRect().width();
}

qreal NodeTableView::visibleHeight() const
{
    // Example: a contents height of 600 with insets of 20 top and 50 bottom gives 530; insets
    // larger than the height give 0.
    return std::max<qreal>(0, contentsRect().height() - m_contentInsets.top() -
                                  m_contentInsets.bottom());
}

void NodeTableView::setContentInsets(const QMarginsF &insets)
{
    m_contentInsets = insets;
    // Viewport margins take whole pixels; rows are laid out again because the visible height
    // changed.
    setViewportMargins(0, qRound(insets.top()), 0, qRound(insets.bottom()));
    layoutRows();
}

QSizeF NodeTableView::constrainedSize() const
{
    // A table not yet given a frame measures against the main screen's width.
    const qreal width = tableWidth() > 0 ? tableWidth() : Screen::main().size().width();
    // Infinite height: rows are constrained only by width.
    return {width, std::numeric_limits<qreal>::infinity()};
}

void NodeTableView::reloadData()
{
    // reload tells commit() to ignore the diff, so every row is built from a fresh block.
    Update update;
    update.reload = true;
    if (m_dataSource) {
        const int sections = m_dataSource->numberOfSections(this);
        for (int s = 0; s < sections; ++s) {
            // A negative row count from the data source is treated as zero.
            const int rows = std::max(0, m_dataSource->numberOfRows(this, s));
            update.rowCounts.append(rows);
            for (int r = 0; r < rows; ++r)
                update.blocks.emplace_back(IndexPath{s, r},
                                           m_dataSource->nodeBlockForRow(this, {s, r}));
        }
    }
    enqueue(std::move(update));
}

void NodeTableView::performBatchUpdates(const RowDiff &diff)
{
    if (!m_dataSource) {
        // Without a data source this reload queues an empty table.
        reloadData();
        return;
    }
    // Rows the diff keeps travel from their old place; every other row is made anew.
    QSet<IndexPath> modified;
    for (const RowChange &change : diff.modifiedRows)
        modified.insert(change.from);
    QSet<IndexPath> kept;
    for (const RowChange &change : diff.unchangedRows)
        kept.insert(change.to);
    for (const RowChange &change : diff.movedRows) {
        if (!modified.contains(change.from))
            kept.insert(change.to);
    }
    Update update;
    update.diff = diff;
    const int sections = m_dataSource->numberOfSections(this);
    for (int s = 0; s < sections; ++s) {
        const int rows = std::max(0, m_dataSource->numberOfRows(this, s));
        update.rowCounts.append(rows);
        for (int r = 0; r < rows; ++r) {
            if (!kept.contains({s, r}))
                update.blocks.emplace_back(IndexPath{s, r},
                                           m_dataSource->nodeBlockForRow(this, {s, r}));
        }
    }
    enqueue(std::move(update));
}

void NodeTableView::applyDiff(const RowDataModel &oldModel, const RowDiff &diff)
{
    // An empty old model has nothing to keep, so everything is reloaded.
    if (oldModel.isEmpty())
        reloadData();
    else
        performBatchUpdates(diff);
}

void NodeTableView::enqueue(Update update)
{
    // The width is captured now; commit() compares it with the width at commit time.
    update.constrainedSize = constrainedSize();
    m_pending.push_back(std::move(update));
    // Synchronous mode waits, pumping events, for any in-flight build to commit through its
    // main-thread callback, then builds and commits every pending update inline, in queue order.
    if (m_synchronous) {
        // Earlier asynchronous updates commit first, so that the order holds.
        while (m_building)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        while (!m_pending.empty()) {
            Update next = std::move(m_pending.front());
            m_pending.pop_front();
            commit(next, build(next));
        }
        return;
    }
    startNextUpdate();
}

void NodeTableView::startNextUpdate()
{
    // At most one build runs at a time; each commit starts the next, so updates commit in the
    // order they were queued.
    if (m_building || m_pending.empty())
        return;
    m_building = true;
    // Shared so that the worker lambda and the main-thread lambda use the same Update.
    auto update = std::make_shared<Update>(std::move(m_pending.front()));
    m_pending.pop_front();
    // A table destroyed during a build makes self null, and the built rows are then dropped with
    // the lambda.
    QPointer<NodeTableView> self(this);
    Dispatch::global([self, update] {
        std::vector<BuiltRow> built = build(*update);
        // The worker keeps nothing of the rows once they are on their way.
        Dispatch::main([self, update, built = std::move(built)]() mutable {
            if (!self)
                return;
            self->m_building = false;
            self->commit(*update, std::move(built));
            self->startNextUpdate();
        });
    });
}

std::vector<NodeTableView::BuiltRow> NodeTableView::build(const Update &update)
{
    // build() reads only the update and the nodes it makes, which lets it run on a worker.
    std::vector<BuiltRow> built;
    built.reserve(update.blocks.size());
    for (const auto &[path, block] : update.blocks) {
        std::shared_ptr<CellNode> node = makeNode(block);
        measureAndLayOut(*node, update.constrainedSize);
        built.push_back({path, std::move(node)});
    }
    return built;
}

void NodeTableView::commit(const Update &update, std::vector<BuiltRow> built)
{
    QHash<IndexPath, std::shared_ptr<CellNode>> fresh;
    for (BuiltRow &row : built)
        fresh.insert(row.path, std::move(row.node));
    // This applies the same keep rule as performBatchUpdates(), but is skipped for a reload, where
    // every row is fresh.
    QHash<IndexPath, IndexPath> keptFrom; // new place -> old place
    if (!update.reload) {
        QSet<IndexPath> modified;
        for (const RowChange &change : update.diff.modifiedRows)
            modified.insert(change.from);
        for (const RowChange &change : update.diff.unchangedRows)
            keptFrom.insert(change.to, change.from);
        for (const RowChange &change : update.diff.movedRows) {
            if (!modified.contains(change.from))
                keptFrom.insert(change.to, change.from);
        }
    }

    const QSizeF constrained = constrainedSize();
    // If the table's width changed after enqueue(), the fresh nodes are measured again here before
    // they are used.
    const bool widthChanged = constrained.width() != update.constrainedSize.width();
    std::vector<std::vector<Row>> next(update.rowCounts.size());
    // Keeps two new places from claiming the same old row; the second one falls through to an
    // empty cell.
    QSet<const CellNode *> reused;
    for (int s = 0; s < update.rowCounts.size(); ++s) {
        next[s].resize(update.rowCounts[s]);
        for (int r = 0; r < update.rowCounts[s]; ++r) {
            Row &row = next[s][r];
            if (auto node = fresh.take({s, r})) {
                row.node = std::move(node);
                if (widthChanged)
                    measureAndLayOut(*row.node, constrained);
            } else if (const auto from = keptFrom.constFind({s, r}); from != keptFrom.constEnd()) {
                if (const Row *old = rowAt(*from); old && !reused.contains(old->node.get())) {
                    // Copies node, view, height and top, so the row's widget travels with its
                    // node.
                    row = *old;
                    reused.insert(old->node.get());
                }
            }
            // Reached when the diff keeps a path the old table lacks, when an old row is claimed
            // twice, or when a path got neither a fresh node nor a keep entry.
            if (!row.node) {
                qCWarning(lcUi) << "A batch update kept a row the table does not have:" << s << r;
                row.node = std::make_shared<CellNode>();
                measureAndLayOut(*row.node, constrained);
            }
            // Height comes from the measured size, not from the frame.
            row.height = row.node->calculatedSize().height();
        }
    }
    // Old rows not carried into next lose their widget and node; reused ones are skipped because
    // next now owns them.
    for (auto &section : m_sections) {
        for (Row &row : section) {
            if (!reused.contains(row.node.get()))
                discardRow(row);
        }
    }
    m_sections = std::move(next);
    // Records the width the rows were measured with, which resizeEvent() compares against.
    m_measuredWidth = constrained.width();
    indexRows();
    layoutRows();
    Q_EMIT updatesCommitted();
}

void NodeTableView::discardRow(Row &row)
{
    // Clears the pressed row so that a later release cannot match a deleted view.
    if (m_pressed && m_pressed == row.view)
        m_pressed = nullptr;
    // The view goes before the node, since it holds a plain pointer to it.
    delete row.view.data();
    row.node.reset();
}

void NodeTableView::measureOnMainThread(Row &row, const QSizeF &constrained)
{
    measureAndLayOut(*row.node, constrained);
    row.height = row.node->calculatedSize().height();
    // Moves the widgets of view-backed nodes to the new frames.
    row.node->syncViewFrames(QPointF(0, 0));
}

void NodeTableView::layoutRows()
{
    // Before the table has a width, rows use the width they were measured with.
    const qreal width = tableWidth() > 0 ? tableWidth() : m_measuredWidth;
    qreal y = 0;
    for (auto &section : m_sections) {
        for (Row &row : section) {
            // Tops run on across sections: with heights 40 and 60 in section 0, the tops are 0 and
            // 40, and section 1's first row starts at 100.
            row.top = y;
            y += row.height;
            if (row.view)
                row.view->setFrame(QRectF(0, row.top, width, row.height));
        }
    }
    // The content reaches at least the bottom of the table, so the background fills it.
    m_content->resize(int(std::ceil(width)), int(std::ceil(std::max(y, visibleHeight()))));
    // Rows that layout moved into the band get their widgets now.
    loadVisibleRows();
}

void NodeTableView::loadVisibleRows()
{
    // Rows within a screen above and below the visible part get their widgets now.
    const qreal visible = visibleHeight();
    // Example: visible 500, screen 800 and scroll value 1000 give a band from 200 to 2300.
    const qreal screen = std::max<qreal>(visible, Screen::main().size().height());
    const qreal top = verticalScrollBar()->value() - screen;
    const qreal bottom = verticalScrollBar()->value() + visible + screen;
    const qreal width = tableWidth() > 0 ? tableWidth() : m_measuredWidth;
    for (auto &section : m_sections) {
        // Rows are stacked, so their tops rise in order: the first row that reaches the band
        // is found by bisection.
        auto row = std::lower_bound(section.begin(), section.end(), top,
                                    [](const Row &r, qreal y) { return r.top + r.height < y; });
        // The bisection finds the first row whose bottom reaches the band's top; the loop stops at
        // the first row starting below the band and skips rows that already have a widget.
        for (; row != section.end() && row->top <= bottom; ++row) {
            if (row->view)
                continue;
            auto *view = new NodeRowView(row->node.get(), this, m_content);
            view->setFrame(QRectF(0, row->top, width, row->height));
            row->view = view;
            // Lets setNeedsDisplay() on any node of this cell reach the row widget.
            row->node->setHostView(view);
            row->node->loadTree(view, QPointF(0, 0));
            view->show();
        }
    }
}

void NodeTableView::indexRows()
{
    m_flatStart.clear();
    m_pathOfNode.clear();
    m_rowCount = 0;
    for (int s = 0; s < int(m_sections.size()); ++s) {
        // m_flatStart[s] counts the rows before section s. Example: sizes 3, 0 and 2 give starts
        // 0, 3 and 3 and a count of 5.
        m_flatStart.push_back(m_rowCount);
        for (int r = 0; r < int(m_sections[s].size()); ++r)
            m_pathOfNode.insert(m_sections[s][r].node.get(), IndexPath{s, r});
        m_rowCount += int(m_sections[s].size());
    }
    // Flat indices may have shifted, so cached accessible rows are dropped.
    forgetAccessibleRows();
}

int NodeTableView::flatIndex(const IndexPath &path) const
{
    // A path the table lacks gives -1.
    return rowAt(path) ? m_flatStart[path.section] + path.row : -1;
}

IndexPath NodeTableView::pathAt(int flatIndex) const
{
    return pathAtFlatIndex(m_flatStart, flatIndex);
}

void NodeTableView::scrollToRow(const IndexPath &path)
{
    const Row *row = rowAt(path);
    if (!row)
        return;
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(
        scrollValueShowing(bar->value(), row->top, row->top + row->height, visibleHeight()));
}

QAccessibleInterface *NodeTableView::accessibleRow(int flatIndex)
{
    if (flatIndex < 0 || flatIndex >= totalNumberOfRows())
        return nullptr;
    // A row that has a widget answers through that widget's interface; the others get an interface
    // registered once and cached by flat index until the next reindex.
    if (QWidget *view = viewForRow(pathAt(flatIndex)))
        return QAccessible::queryAccessibleInterface(view);
    if (const auto it = m_accessibleRows.constFind(flatIndex); it != m_accessibleRows.constEnd())
        return QAccessible::accessibleInterface(*it);
    QAccessibleInterface *row = AccessibleNodes::makeRow(this, flatIndex);
    m_accessibleRows.insert(flatIndex, QAccessible::registerAccessibleInterface(row));
    return row;
}

int NodeTableView::accessibleIndexOf(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    // Rows made by AccessibleNodes are asked first, then row widgets through their node's path.
    if (const int index = AccessibleNodes::rowIndexOf(this, child); index >= 0)
        return index;
    if (auto *view = child->object() ? qobject_cast<NodeRowView *>(child->object()) : nullptr) {
        if (const auto path = indexPathForView(view))
            return flatIndex(*path);
    }
    return -1;
}

void NodeTableView::forgetAccessibleRows()
{
    for (const QAccessible::Id id : std::as_const(m_accessibleRows))
        QAccessible::deleteAccessibleInterface(id);
    m_accessibleRows.clear();
}

void NodeTableView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    const QSizeF constrained = constrainedSize();
    // Only a width change on a non-empty table needs a new measure; a height change only relays
    // out.
    if (constrained.width() != m_measuredWidth && !m_sections.empty()) {
        // Rare (a rotation): the shown nodes are the main thread's now, so they are
        // measured again here rather than handed back to a worker.
        for (auto &section : m_sections) {
            for (Row &row : section)
                measureOnMainThread(row, constrained);
        }
        m_measuredWidth = constrained.width();
    }
    layoutRows();
}

bool NodeTableView::waitUntilAllUpdatesAreCommitted(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (hasPendingUpdates() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // True only when nothing is left pending; a timeout returns false.
    return !hasPendingUpdates();
}

int NodeTableView::numberOfRows(int section) const
{
    return section >= 0 && section < int(m_sections.size()) ? int(m_sections[section].size()) : 0;
}

const NodeTableView::Row *NodeTableView::rowAt(const IndexPath &path) const
{
    if (path.section < 0 || path.section >= int(m_sections.size()))
        return nullptr;
    const auto &section = m_sections[path.section];
    return path.row >= 0 && path.row < int(section.size()) ? &section[path.row] : nullptr;
}

CellNode *NodeTableView::nodeForRow(const IndexPath &path) const
{
    const Row *row = rowAt(path);
    return row ? row->node.get() : nullptr;
}

QWidget *NodeTableView::viewForRow(const IndexPath &path) const
{
    const Row *row = rowAt(path);
    return row ? row->view.data() : nullptr;
}

std::optional<IndexPath> NodeTableView::indexPathForNode(const CellNode *node) const
{
    const auto it = m_pathOfNode.constFind(node);
    return it != m_pathOfNode.constEnd() ? std::optional<IndexPath>(*it) : std::nullopt;
}

std::optional<IndexPath> NodeTableView::indexPathForView(const NodeRowView *view) const
{
    return view ? indexPathForNode(view->node()) : std::nullopt;
}

QRectF NodeTableView::rectForRow(const IndexPath &path) const
{
    const Row *row = rowAt(path);
    if (!row)
        return {};
    const qreal width = tableWidth() > 0 ? tableWidth() : m_measuredWidth;
    return QRectF(0, row->top, width, row->height);
}

std::optional<IndexPath> NodeTableView::indexPathForRowAtPoint(const QPointF &point) const
{
    for (int s = 0; s < int(m_sections.size()); ++s) {
        const auto &section = m_sections[s];
        // upper_bound finds the first row starting below y, so the one before it is the last row
        // starting at or above y. Example: tops 0 and 40, heights 40 and 60, y=70 gives row 1,
        // since 70 < 100.
        const auto row = std::upper_bound(section.begin(), section.end(), point.y(),
                                          [](qreal y, const Row &r) { return y < r.top; });
        if (row == section.begin())
            continue;
        const Row &candidate = *std::prev(row);
        // Checked against the row's bottom, so a point past a section's last row matches nothing
        // there.
        if (point.y() >= candidate.top && point.y() < candidate.top + candidate.height)
            return IndexPath{s, int(std::prev(row) - section.begin())};
    }
    return std::nullopt;
}

qreal NodeTableView::contentHeight() const
{
    qreal height = 0;
    for (const auto &section : m_sections) {
        for (const Row &row : section)
            height += row.height;
    }
    return height;
}

// The second argument is ignored; selection and highlight clear at once.
void NodeTableView::deselectRow(const IndexPath &path, bool)
{
    if (CellNode *node = nodeForRow(path)) {
        node->setSelected(false);
        node->setHighlighted(false);
    }
}

// Scrolls to the row even when it may not be highlighted, then runs the whole press sequence at
// once: highlight, unhighlight, select.
void NodeTableView::tapRow(const IndexPath &path)
{
    scrollToRow(path);
    CellNode *node = nodeForRow(path);
    if (!node || !m_dataSource || !m_dataSource->shouldHighlightRow(this, path))
        return;
    node->setHighlighted(true);
    m_dataSource->didHighlightRow(this, path);
    node->setHighlighted(false);
    m_dataSource->didUnhighlightRow(this, path);
    node->setSelected(true);
    m_dataSource->didSelectRow(this, path);
}

void NodeTableView::rowPressed(NodeRowView *view)
{
    const auto path = indexPathForView(view);
    if (!path || !m_dataSource || !m_dataSource->shouldHighlightRow(this, *path))
        return;
    // Remembered so that only a release on this same view completes the tap.
    m_pressed = view;
    view->node()->setHighlighted(true);
    m_dataSource->didHighlightRow(this, *path);
}

void NodeTableView::rowReleased(NodeRowView *view, bool inside)
{
    if (!m_pressed || m_pressed != view)
        return;
    m_pressed = nullptr;
    const auto path = indexPathForView(view);
    // The highlight is cleared even if the row has left the table meanwhile.
    view->node()->setHighlighted(false);
    if (!path || !m_dataSource)
        return;
    m_dataSource->didUnhighlightRow(this, *path);
    // A release outside the row ends the highlight without selecting.
    if (inside) {
        view->node()->setSelected(true);
        m_dataSource->didSelectRow(this, *path);
    }
}

} // namespace pt
