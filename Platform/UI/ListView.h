#pragma once

#include "Platform/UI/RowDataModel.h"
#include "Platform/UI/View.h"

#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <functional>
#include <memory>

namespace pt {

class ListView;

// A cell of a table or collection view. Reuse is not needed: a cell is made per row.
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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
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
};

// Pull to refresh: the list starts it when pulled past its top; the screen ends it.
class RefreshControl : public QObject
{
    Q_OBJECT

public:
    explicit RefreshControl(const QString &title = {}, QObject *parent = nullptr)
        : QObject(parent), m_title(title)
    {
    }
    QString title() const { return m_title; }
    bool isRefreshing() const { return m_refreshing; }
    void beginRefreshing() { m_refreshing = true; }
    void endRefreshing() { m_refreshing = false; }
    // What a pull does: starts refreshing and tells the screen, unless already refreshing.
    void pull();

Q_SIGNALS:
    void valueChanged();

private:
    QString m_title;
    bool m_refreshing = false;
};

// A scrolling list of cells over QScrollArea, the base of the table and collection views.
// It asks the data source for cells on reloadData() and, on a batch update, only for
// the rows the diff inserts or modifies; other cells are kept and moved.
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
    // A new cell of the registered kind (a plain cell when none is registered).
    ListCell *dequeueReusableCell(const QString &identifier);

    void reloadData();
    // Applies the changes the diff names; the data source already answers the new model.
    void performBatchUpdates(const RowDiff &diff);
    // The diff as a batch update, or a reload when the old model was empty.
    void applyDiff(const RowDataModel &oldModel, const RowDiff &diff);

    int numberOfSections() const { return int(m_cells.size()); }
    int numberOfItems(int section) const;
    ListCell *cellForItem(const IndexPath &path) const;
    std::optional<IndexPath> indexPathForCell(const QWidget *cell) const;
    void deselectItem(const IndexPath &path, bool animated = true);
    // Selects as a tap would (tests): highlight, select, tell the data source.
    void tapItem(const IndexPath &path);

    void setRefreshControl(RefreshControl *control);
    RefreshControl *refreshControl() const { return m_refreshControl; }

    // The frame of a cell inside the scrolled content.
    QRectF frameForItem(const IndexPath &path) const;
    QWidget *contentView() const { return m_content; }
    void relayout();

protected:
    // Places every cell and answers the height of the content.
    virtual qreal layOutCells(qreal width) = 0;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    QList<QList<QPointer<ListCell>>> &cells() { return m_cells; }

private:
    ListCell *makeCell(const IndexPath &path);
    void adoptCell(ListCell *cell);

    ListViewDataSource *m_dataSource = nullptr; // not owned; the screen outlives its list
    QWidget *m_content;
    QList<QList<QPointer<ListCell>>> m_cells;
    QHash<QString, CellFactory> m_factories;
    QPointer<RefreshControl> m_refreshControl;
    QPointer<ListCell> m_pressed;
    qreal m_pullDistance = 0;
};

// Rows stacked top to bottom, each as high as the data source or the cell says (44 when
// neither knows).
class TableView : public ListView
{
    Q_OBJECT

public:
    using ListView::ListView;
    static constexpr qreal kDefaultRowHeight = 44;

protected:
    qreal layOutCells(qreal width) override;
};

} // namespace pt
