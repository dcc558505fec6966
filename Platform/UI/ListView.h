#pragma once

#include "Platform/UI/ListFrames.h"
#include "Platform/UI/RefreshControl.h"
#include "Platform/UI/RowDataModel.h"
#include "Platform/UI/View.h"

#include <QAccessible>
#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <functional>
#include <memory>

namespace pt {

class ListView;

// A cell of a table or collection view. The list makes cells only for the rows on screen (and
// a margin around them) and hands a cell that scrolled out back for another row of its reuse
// identifier, after prepareForReuse().
class ListCell : public View
{
    Q_OBJECT

public:
    enum class Accessory { None, DisclosureIndicator };

    explicit ListCell(const QString &reuseIdentifier = {}, QWidget *parent = nullptr);

    QString reuseIdentifier() const { return m_reuseIdentifier; }
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    Accessory accessory() const { return m_accessory; }
    void setAccessory(Accessory accessory);
    // Height 0: the cell has no height of its own (the list then uses its default).
    QSizeF sizeThatFits(const QSizeF &size) const override { return {size.width(), 0}; }
    // Before the cell shows another row: neither highlighted nor selected. Subclasses also
    // drop what they show of the old row, and call this.
    virtual void prepareForReuse();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend class ListView;

    QString m_reuseIdentifier;
    Accessory m_accessory = Accessory::None;
    bool m_highlighted = false;
    bool m_selected = false;
};

// Where cells come from and what happens when they are touched. Screens implement it.
class ListViewDataSource
{
public:
    virtual ~ListViewDataSource() = default;
    virtual int numberOfSections(ListView *) { return 1; }
    virtual int numberOfItems(ListView *view, int section) = 0;
    virtual ListCell *cellForItem(ListView *view, const IndexPath &path) = 0;
    // Table rows: the height, or a negative value for the cell's own fitting height.
    virtual qreal heightForItem(ListView *, const IndexPath &) { return -1; }
    virtual bool shouldHighlightItem(ListView *, const IndexPath &) { return true; }
    virtual void didHighlightItem(ListView *, const IndexPath &) {}
    virtual void didUnhighlightItem(ListView *, const IndexPath &) {}
    virtual void didSelectItem(ListView *, const IndexPath &) {}
    // What a screen reader calls a row, also while it has no cell. Empty: the name its cell
    // gives it (the list then configures a cell to read it).
    virtual QString accessibleNameForItem(ListView *, const IndexPath &) { return {}; }
};

// A scrolling list of cells over QScrollArea, the base of the table and collection views.
//
// Frames come from the data source and the layout, never from widgets, and are kept until the
// rows change. Only the rows meeting the visible area (and half a screen around it) have cells;
// scrolling hands the others back to a reuse queue per identifier, and dequeueReusableCell()
// gives them out again. A batch update moves the cells of rows it keeps and asks the data
// source again only for rows it inserts or modifies that are on screen. No cell is ever
// deleted while the list lives, so a rebuild started from a cell's own control is safe.
class ListView : public QScrollArea
{
    Q_OBJECT

public:
    using CellFactory = std::function<ListCell *()>;

    explicit ListView(QWidget *parent = nullptr);
    ~ListView() override;

    void setDataSource(ListViewDataSource *dataSource) { m_dataSource = dataSource; }
    ListViewDataSource *dataSource() const { return m_dataSource; }

    void registerCell(const QString &identifier, CellFactory factory);
    // A cell the list handed back for that identifier, prepared for reuse, or a new cell of
    // the registered kind (a plain cell when none is registered).
    ListCell *dequeueReusableCell(const QString &identifier);

    void reloadData();
    // Applies the changes the diff names; the data source already answers the new model.
    void performBatchUpdates(const RowDiff &diff);
    // The diff as a batch update, or a reload when the old model was empty.
    void applyDiff(const RowDataModel &oldModel, const RowDiff &diff);

    int numberOfSections() const { return m_frames.sectionCount(); }
    int numberOfItems(int section) const { return m_frames.itemCount(section); }
    int totalNumberOfItems() const { return m_frames.totalCount(); }
    // The cell of a row on screen or near it; null for a row scrolled away.
    ListCell *cellForItem(const IndexPath &path) const;
    std::optional<IndexPath> indexPathForCell(const QWidget *cell) const;
    // The rows that have cells now, in order.
    QList<IndexPath> indexPathsForVisibleItems() const;
    void deselectItem(const IndexPath &path, bool animated = true);
    // Selects as a tap would (tests, screen readers): brings the row on screen, highlights,
    // selects and tells the data source.
    void tapItem(const IndexPath &path);
    // Scrolls as little as needed to show the whole row (its top when it is taller).
    void scrollToItem(const IndexPath &path);

    void setRefreshControl(RefreshControl *control);
    RefreshControl *refreshControl() const { return m_refreshControl; }
    // Shown above the first row while pulled or refreshing; null without a refresh control.
    RefreshControlView *refreshControlView() const { return m_refreshView; }

    // The frame of an item inside the scrolled content, whether or not it has a cell.
    QRectF frameForItem(const IndexPath &path) const { return m_frames.frame(path); }
    QWidget *contentView() const { return m_content; }
    // Measures and lays every row out again (a new width or block size).
    void relayout();

    // Every row as an accessible child, a row without a cell as an interface of its own that
    // is made when asked for and kept until the rows change.
    QAccessibleInterface *accessibleItem(int flatIndex);
    int accessibleIndexOf(const QAccessibleInterface *child) const;
    QString accessibleNameForItem(const IndexPath &path);
    const ListFrames &frames() const { return m_frames; }

protected:
    // Frames of the items for the width (counts per section as numberOfItems() answers) and
    // the height of the content: from the answer's first item on, those before it keeping the
    // frames they have.
    virtual LaidOutFrames layOutItems(qreal width, const QList<int> &counts) = 0;
    // The rows are about to change, by a reload (no diff) or a batch update: subclasses carry
    // over what they keep per row.
    virtual void rowsWillChange(const RowDiff *diff, const QList<int> &counts)
    {
        Q_UNUSED(diff);
        Q_UNUSED(counts);
    }
    // relayout(): sizes measured before no longer hold.
    virtual void forgetMeasurements() {}
    // A configured cell for the row from the data source, owned by the list but not placed.
    ListCell *configuredCell(const IndexPath &path);
    // Hidden, and back to the queue of its identifier.
    void enqueueReusableCell(ListCell *cell);
    // A cell configured for the row while laying out (to measure it): a row that will have a
    // cell (its frame meets the band of rows with cells) takes it, so that it is not
    // configured twice; others hand it straight back.
    void keepPreparedCell(const IndexPath &path, const QRectF &frame, ListCell *cell);

    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<int> countsFromDataSource() const;
    void adopt(ListCell *cell);
    void layOut();
    void updateVisibleCells();
    // The part of the content whose rows have cells: the visible rows, half a screen around.
    std::pair<qreal, qreal> cellBand() const;
    void returnPreparedCells();
    void forgetAccessibleItems();
    bool handleCellTouch(ListCell *cell, QEvent *event);
    bool handlePull(QEvent *event);
    void setPullDistance(qreal distance);
    void refreshingChanged(bool refreshing);

    ListViewDataSource *m_dataSource = nullptr; // not owned; the screen outlives its list
    QWidget *m_content;
    QList<int> m_counts; // items per section, as the data source last answered
    ListFrames m_frames; // laid out for m_counts
    qreal m_laidOutWidth = -1;
    QHash<IndexPath, ListCell *> m_cells;           // the rows that have cells
    QHash<const QWidget *, IndexPath> m_pathOfCell; // the same, the other way
    QHash<QString, QList<QPointer<ListCell>>> m_queues;
    QHash<IndexPath, ListCell *> m_prepared; // configured while laying out, not yet placed
    QHash<QString, CellFactory> m_factories;
    QHash<int, QAccessible::Id> m_accessibleItems; // flat index -> interface of a cell-less row
    QPointer<RefreshControl> m_refreshControl;
    RefreshControlView *m_refreshView = nullptr;
    QPointer<ListCell> m_pressed;
    qreal m_wheelPull = 0;
    struct Drag
    {
        bool tracking = false;
        bool pulling = false;
        QPointF start; // global
    } m_drag;
    qreal m_pullDistance = 0;
};

// Rows stacked top to bottom, each as high as the data source or the cell says (44 when
// neither knows). Heights are measured once per row and kept while the row is unchanged.
class TableView : public ListView
{
    Q_OBJECT

public:
    using ListView::ListView;
    static constexpr qreal kDefaultRowHeight = 44;

protected:
    LaidOutFrames layOutItems(qreal width, const QList<int> &counts) override;
    void rowsWillChange(const RowDiff *diff, const QList<int> &counts) override;
    void forgetMeasurements() override { m_heights.clear(); }

private:
    qreal measure(const IndexPath &path, qreal width, qreal top);

    QList<QList<qreal>> m_heights; // per row; negative: not measured yet
};

} // namespace pt
