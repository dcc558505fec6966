#include "Platform/UI/ListView.h"

#include "Platform/UI/Accessibility/Accessibility.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace pt {

ListCell::ListCell(const QString &reuseIdentifier, QWidget *parent)
    : View(parent), m_reuseIdentifier(reuseIdentifier)
{
    setBackgroundColor(Qt::white);
}

void ListCell::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    update();
}

void ListCell::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
    QAccessible::State changed;
    changed.selected = true;
    Accessibility::notifyStateChanged(this, changed);
}

void ListCell::setAccessory(Accessory accessory)
{
    m_accessory = accessory;
    update();
}

void ListCell::paintEvent(QPaintEvent *event)
{
    View::paintEvent(event);
    QPainter painter(this);
    if (m_highlighted || m_selected)
        painter.fillRect(rect(), QColor(0xd9, 0xd9, 0xd9, 0x99));
    if (m_accessory == Accessory::DisclosureIndicator) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0xc7, 0xc7, 0xcc), 2));
        const QPointF tip(width() - 15, height() / 2.0);
        painter.drawPolyline(QPolygonF{tip + QPointF(-5, -6), tip, tip + QPointF(-5, 6)});
    }
}

void RefreshControl::pull()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    Q_EMIT valueChanged();
}

ListView::ListView(QWidget *parent) : QScrollArea(parent), m_content(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setWidget(m_content);
    // The content paints nothing of its own (setWidget turned filling on), so what lies behind
    // the list shows through. Translucency instead would make the backing store clear the area
    // to transparent black first, wiping out what the views behind had painted.
    m_content->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
}

ListView::~ListView() = default;

void ListView::registerCell(const QString &identifier, CellFactory factory)
{
    m_factories.insert(identifier, std::move(factory));
}

ListCell *ListView::dequeueReusableCell(const QString &identifier)
{
    const auto it = m_factories.constFind(identifier);
    ListCell *cell = (it != m_factories.constEnd() && *it) ? (*it)() : new ListCell(identifier);
    return cell;
}

ListCell *ListView::makeCell(const IndexPath &path)
{
    ListCell *cell = m_dataSource ? m_dataSource->cellForItem(this, path) : nullptr;
    if (!cell)
        cell = new ListCell;
    adoptCell(cell);
    return cell;
}

void ListView::adoptCell(ListCell *cell)
{
    cell->setParent(m_content);
    cell->installEventFilter(this);
    cell->show();
}

void ListView::reloadData()
{
    for (const auto &section : std::as_const(m_cells)) {
        for (const auto &cell : section)
            delete cell.data();
    }
    m_cells.clear();
    if (m_dataSource) {
        const int sections = m_dataSource->numberOfSections(this);
        for (int s = 0; s < sections; ++s) {
            m_cells.append(QList<QPointer<ListCell>>());
            const int items = m_dataSource->numberOfItems(this, s);
            for (int r = 0; r < items; ++r)
                m_cells[s].append(makeCell({s, r}));
        }
    }
    relayout();
    Accessibility::notifyChildrenChanged(this);
}

void ListView::performBatchUpdates(const RowDiff &diff)
{
    if (!m_dataSource) {
        reloadData();
        return;
    }
    // Kept cells travel from their old place to their new one; the rest are made anew.
    QHash<IndexPath, ListCell *> kept;
    auto keep = [&](const RowChange &change) {
        if (ListCell *cell = cellForItem(change.from))
            kept.insert(change.to, cell);
    };
    for (const RowChange &change : diff.unchangedRows)
        keep(change);
    for (const RowChange &change : diff.movedRows) {
        if (!diff.modifiedRows.contains(change))
            keep(change);
    }
    QList<QList<QPointer<ListCell>>> next;
    const int sections = m_dataSource->numberOfSections(this);
    for (int s = 0; s < sections; ++s) {
        next.append(QList<QPointer<ListCell>>());
        const int items = m_dataSource->numberOfItems(this, s);
        for (int r = 0; r < items; ++r) {
            ListCell *cell = kept.take({s, r});
            next[s].append(cell ? cell : makeCell({s, r}));
        }
    }
    for (const auto &section : std::as_const(m_cells)) {
        for (const auto &cell : section) {
            bool reused = false;
            for (const auto &nextSection : std::as_const(next))
                reused = reused || nextSection.contains(cell);
            if (!reused)
                delete cell.data();
        }
    }
    m_cells = next;
    relayout();
    Accessibility::notifyChildrenChanged(this);
}

void ListView::applyDiff(const RowDataModel &oldModel, const RowDiff &diff)
{
    if (oldModel.isEmpty())
        reloadData();
    else
        performBatchUpdates(diff);
}

int ListView::numberOfItems(int section) const
{
    return section >= 0 && section < m_cells.size() ? int(m_cells[section].size()) : 0;
}

ListCell *ListView::cellForItem(const IndexPath &path) const
{
    if (path.section < 0 || path.section >= m_cells.size())
        return nullptr;
    const auto &section = m_cells[path.section];
    return path.row >= 0 && path.row < section.size() ? section[path.row].data() : nullptr;
}

std::optional<IndexPath> ListView::indexPathForCell(const QWidget *cell) const
{
    for (int s = 0; s < m_cells.size(); ++s) {
        for (int r = 0; r < m_cells[s].size(); ++r) {
            if (m_cells[s][r] == cell)
                return IndexPath{s, r};
        }
    }
    return std::nullopt;
}

void ListView::deselectItem(const IndexPath &path, bool)
{
    if (ListCell *cell = cellForItem(path)) {
        cell->setSelected(false);
        cell->setHighlighted(false);
    }
}

void ListView::tapItem(const IndexPath &path)
{
    ListCell *cell = cellForItem(path);
    if (!cell || !m_dataSource || !m_dataSource->shouldHighlightItem(this, path))
        return;
    cell->setHighlighted(true);
    m_dataSource->didHighlightItem(this, path);
    cell->setHighlighted(false);
    m_dataSource->didUnhighlightItem(this, path);
    cell->setSelected(true);
    m_dataSource->didSelectItem(this, path);
}

bool ListView::eventFilter(QObject *watched, QEvent *event)
{
    auto *cell = qobject_cast<ListCell *>(watched);
    if (!cell || !m_dataSource)
        return QScrollArea::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        const auto path = indexPathForCell(cell);
        if (path && m_dataSource->shouldHighlightItem(this, *path)) {
            m_pressed = cell;
            cell->setHighlighted(true);
            m_dataSource->didHighlightItem(this, *path);
        }
    } else if (event->type() == QEvent::MouseButtonRelease && m_pressed == cell) {
        m_pressed = nullptr;
        const auto path = indexPathForCell(cell);
        cell->setHighlighted(false);
        if (path) {
            m_dataSource->didUnhighlightItem(this, *path);
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (cell->rect().contains(mouse->position().toPoint())) {
                cell->setSelected(true);
                m_dataSource->didSelectItem(this, *path);
            }
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

void ListView::setRefreshControl(RefreshControl *control)
{
    m_refreshControl = control;
}

void ListView::wheelEvent(QWheelEvent *event)
{
    // Pulling down at the top: enough of it starts a refresh.
    if (m_refreshControl && verticalScrollBar()->value() == 0 && event->angleDelta().y() > 0) {
        m_pullDistance += event->angleDelta().y();
        if (m_pullDistance >= 360) {
            m_pullDistance = 0;
            m_refreshControl->pull();
        }
    } else {
        m_pullDistance = 0;
    }
    QScrollArea::wheelEvent(event);
}

QRectF ListView::frameForItem(const IndexPath &path) const
{
    const ListCell *cell = cellForItem(path);
    return cell ? cell->frame() : QRectF();
}

void ListView::relayout()
{
    const qreal width = viewport()->width();
    const qreal height = layOutCells(width);
    m_content->resize(int(width), int(std::ceil(height)));
}

void ListView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}

qreal TableView::layOutCells(qreal width)
{
    qreal y = 0;
    for (int s = 0; s < numberOfSections(); ++s) {
        for (int r = 0; r < numberOfItems(s); ++r) {
            ListCell *cell = cellForItem({s, r});
            if (!cell)
                continue;
            qreal height = dataSource() ? dataSource()->heightForItem(this, {s, r}) : -1;
            if (height < 0) {
                const qreal fitting = cell->sizeThatFits(QSizeF(width, 0)).height();
                height = fitting > 0 ? fitting : kDefaultRowHeight;
            }
            cell->setFrame(QRectF(0, y, width, height));
            y += height;
        }
    }
    return y;
}

} // namespace pt
