#pragma once

#include "Platform/UI/Nodes/CellNode.h"
#include "Platform/UI/RowDataModel.h"

#include <QAccessible>
#include <QColor>
#include <QHash>
#include <QMarginsF>
#include <QPointer>
#include <QScrollArea>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pt {

class NodeRowView;
class NodeTableView;

// Makes the node of one row. It runs on a worker of the global queue (or on the main
// thread in synchronous mode), so it must carry the row's values with it and never read
// the screen's model later. A block that answers nothing gives an empty cell.
using NodeBlock = std::function<std::shared_ptr<CellNode>()>;

// Where rows come from and what happens when they are touched (all on the main thread).
class NodeTableDataSource
{
public:
    virtual ~NodeTableDataSource() = default;
    virtual int numberOfSections(NodeTableView *) { return 1; }
    virtual int numberOfRows(NodeTableView *table, int section) = 0;
    virtual NodeBlock nodeBlockForRow(NodeTableView *table, const IndexPath &path) = 0;

    virtual bool shouldHighlightRow(NodeTableView *, const IndexPath &) { return true; }
    virtual void didHighlightRow(NodeTableView *, const IndexPath &) {}
    virtual void didUnhighlightRow(NodeTableView *, const IndexPath &) {}
    virtual void didSelectRow(NodeTableView *, const IndexPath &) {}
};

// A table of cell nodes, rows stacked top to bottom at the heights their nodes measured.
//
// reloadData() and performBatchUpdates() take the new row counts and the node blocks of
// the rows to make from the data source at once, on the main thread; the nodes are then
// made, measured and laid out on a worker, and the finished update is committed on the
// main thread in one step, in the order the updates were asked for. Until then the table
// shows what it showed before: a row is never seen half built. Rows a batch update keeps
// keep their nodes. Widgets (row views and view-backed nodes) are made on the main
// thread when a row comes near the visible area.
class NodeTableView : public QScrollArea
{
    Q_OBJECT

public:
    explicit NodeTableView(QWidget *parent = nullptr);
    ~NodeTableView() override;

    void setDataSource(NodeTableDataSource *dataSource) { m_dataSource = dataSource; }
    NodeTableDataSource *dataSource() const { return m_dataSource; }

    // Synchronous mode: updates are built and committed before the call returns, on the
    // main thread.
    bool isSynchronous() const { return m_synchronous; }
    void setSynchronous(bool synchronous) { m_synchronous = synchronous; }

    void reloadData();
    // Applies the changes the diff names; the data source already answers the new model.
    void performBatchUpdates(const RowDiff &diff);
    // The diff as a batch update, or a reload when the old model was empty.
    void applyDiff(const RowDataModel &oldModel, const RowDiff &diff);

    bool hasPendingUpdates() const { return !m_pending.empty() || m_building; }
    // Tests: runs the event loop until every update asked for so far is committed.
    bool waitUntilAllUpdatesAreCommitted(int timeoutMs = 10000);

    // What is committed (shown).
    int numberOfSections() const { return int(m_sections.size()); }
    int numberOfRows(int section) const;
    CellNode *nodeForRow(const IndexPath &path) const;
    std::optional<IndexPath> indexPathForNode(const CellNode *node) const;
    // The row's rectangle in the scrolled content, and the row under a point of it.
    QRectF rectForRow(const IndexPath &path) const;
    std::optional<IndexPath> indexPathForRowAtPoint(const QPointF &contentPoint) const;
    qreal contentHeight() const;
    // The widget of a row once it has been shown (null before).
    QWidget *viewForRow(const IndexPath &path) const;
    // Rows numbered through all sections.
    int totalNumberOfRows() const { return int(m_flatStart.empty() ? 0 : m_rowCount); }
    int flatIndex(const IndexPath &path) const;
    IndexPath pathAt(int flatIndex) const;
    // Scrolls as little as needed to show the row (its top when it is taller).
    void scrollToRow(const IndexPath &path);

    // Every committed row as an accessible child: its widget's interface once it has one,
    // else an interface of its own, made when asked for and kept until the rows change.
    QAccessibleInterface *accessibleRow(int flatIndex);
    int accessibleIndexOf(const QAccessibleInterface *child) const;

    void deselectRow(const IndexPath &path, bool animated = true);
    // Does what a tap does (tests): highlight when allowed, then select.
    void tapRow(const IndexPath &path);

    // Room kept clear above and below the rows (bars that overlap the table).
    QMarginsF contentInsets() const { return m_contentInsets; }
    void setContentInsets(const QMarginsF &insets);

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);

Q_SIGNALS:
    // After each committed update.
    void updatesCommitted();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class NodeRowView;

    struct Row
    {
        std::shared_ptr<CellNode> node;
        qreal top = 0;
        qreal height = 0;
        QPointer<NodeRowView> view;
    };
    struct BuiltRow
    {
        IndexPath path;
        std::shared_ptr<CellNode> node;
    };
    struct Update
    {
        bool reload = false;
        RowDiff diff;
        QList<int> rowCounts; // per section, after the update
        std::vector<std::pair<IndexPath, NodeBlock>> blocks;
        QSizeF constrainedSize;
    };

    void enqueue(Update update);
    void startNextUpdate();
    static std::vector<BuiltRow> build(const Update &update);
    void commit(const Update &update, std::vector<BuiltRow> built);
    qreal tableWidth() const;
    qreal visibleHeight() const;
    QSizeF constrainedSize() const;
    void measureOnMainThread(Row &row, const QSizeF &constrained);
    void discardRow(Row &row);
    void layoutRows();
    void loadVisibleRows();
    const Row *rowAt(const IndexPath &path) const;
    void rowPressed(NodeRowView *view);
    void rowReleased(NodeRowView *view, bool inside);
    std::optional<IndexPath> indexPathForView(const NodeRowView *view) const;
    void indexRows();
    void forgetAccessibleRows();

    NodeTableDataSource *m_dataSource = nullptr; // not owned; the screen outlives its table
    QWidget *m_content;
    std::vector<std::vector<Row>> m_sections;
    std::deque<Update> m_pending;
    bool m_building = false; // an update is being built on a worker
    bool m_synchronous = false;
    qreal m_measuredWidth = 0;
    QColor m_backgroundColor;
    QMarginsF m_contentInsets;
    QPointer<NodeRowView> m_pressed;
    std::vector<int> m_flatStart; // flat index of each section's first row
    int m_rowCount = 0;
    QHash<const CellNode *, IndexPath> m_pathOfNode;
    QHash<int, QAccessible::Id> m_accessibleRows; // rows without a widget
};

} // namespace pt
