/*
 * Implements the list cell and the scrolling list that gives cells only to rows near the screen.
 * ListCell keeps its highlight, selection and accessory and paints them; ListView takes
 * per-section counts from the data source, lets the subclass carry per-row state in
 * rowsWillChange, asks it for frames in layOutItems, and then runs updateVisibleCells. That step
 * gives a cell to each row whose frame meets the band around the visible area and hands every
 * other cell back to a queue per identifier. Mouse events from the content and from every adopted
 * cell pass through eventFilter, where a downward drag at the top becomes a refresh pull before
 * any tap handling. TableView stacks the rows and measures each height once; a cell configured for
 * measuring waits in m_prepared so that placing it does not ask the data source again.
 */
#include "Platform/UI/ListView.h"

#include "Platform/UI/Accessibility/Accessibility.h"
#include "Platform/UI/Accessibility/AccessibleListItem.h"
#include "Platform/UI/RefreshControl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <cmath>
#include <numeric>

namespace pt {

namespace {

// How far a press may move before it is a drag rather than a tap.
constexpr qreal kDragSlop = 8;
// Wheel turns at the top (in eighths of a degree) that start a refresh.
constexpr int kWheelPull = 360;

// True when the diff deletes, inserts or moves any row or section; a diff of only modified or
// unchanged rows keeps the accessible children (see performBatchUpdates).
bool isStructural(const RowDiff &diff)
{
    return !diff.deletedRows.isEmpty() || !diff.insertedRows.isEmpty() ||
           !diff.movedRows.isEmpty() || !diff.deletedSections.isEmpty() ||
           !diff.insertedSections.isEmpty() || !diff.movedSections.isEmpty();
}

} // namespace

ListCell::ListCell(const QString &reuseIdentifier, QWidget *parent)
    : View(parent), m_reuseIdentifier(reuseIdentifier)
{
    setBackgroundColor(Qt::white);
}

void ListCell::setHighlighted(bool highlighted)
{
    // Repaints even when the value is unchanged, unlike setSelected.
    m_highlighted = highlighted;
    update();
}

void ListCell::setSelected(bool selected)
{
    // An unchanged value neither repaints nor sends an accessibility notification.
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
    // The flag names which state changed, not its new value, so it is set for deselecting as well.
    QAccessible::State changed;
    changed.selected = true;
    Accessibility::notifyStateChanged(this, changed);
}

void ListCell::setAccessory(Accessory accessory)
{
    m_accessory = accessory;
    update();
}

void ListCell::prepareForReuse()
{
    // setSelected has its own guard, so only the highlight needs checking here.
    if (m_highlighted)
        setHighlighted(false);
    setSelected(false);
}

void ListCell::paintEvent(QPaintEvent *event)
{
    View::paintEvent(event);
    QPainter painter(this);
    // Highlight and selection share one translucent grey over the background View painted.
    if (m_highlighted || m_selected)
        painter.fillRect(rect(), QColor(0xd9, 0xd9, 0xd9, 0x99));
    if (m_accessory == Accessory::DisclosureIndicator) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0xc7, 0xc7, 0xcc), 2));
        // The chevron's tip sits 15 px from the right edge and vertically centred; in a 44 px cell
        // the tip is at y 22 and its arms end 5 px left at y 16 and 28.
        const QPointF tip(width() - 15, height() / 2.0);
        painter.drawPolyline(QPolygonF{tip + QPointF(-5, -6), tip, tip + QPointF(-5, 6)});
    }
}

ListView::ListView(QWidget *parent) : QScrollArea(parent), m_content(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // layOut sizes the content itself to the viewport width and the laid-out height.
    setWidgetResizable(false);
    setWidget(m_content);
    // The content paints nothing of its own (setWidget turned filling on), so what lies behind
    // the list shows through. Translucency instead would make the backing store clear the area
    // to transparent black first, wiping out what the views behind had painted.
    m_content->setAutoFillBackground(false);
    // The viewport must not fill either, or it would cover what lies behind the list.
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // A drag that starts between cells pulls as well as one that starts on a cell.
    m_content->installEventFilter(this);
    // Every scroll re-evaluates which rows have cells.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ListView::updateVisibleCells);
}

ListView::~ListView()
{
    // The interfaces of cell-less rows were made with this list and are unregistered with it.
    forgetAccessibleItems();
}

void ListView::registerCell(const QString &identifier, CellFactory factory)
{
    // A second registration for the same identifier replaces the first factory.
    m_factories.insert(identifier, std::move(factory));
}

ListCell *ListView::dequeueReusableCell(const QString &identifier)
{
    // The most recently queued cell comes out first; entries whose cell has since been deleted
    // come out null and are skipped until a live one or an empty queue.
    auto queue = m_queues.find(identifier);
    while (queue != m_queues.end() && !queue->isEmpty()) {
        if (QPointer<ListCell> cell = queue->takeLast()) {
            cell->prepareForReuse();
            return cell;
        }
    }
    const auto it = m_factories.constFind(identifier);
    // Without a registered factory, or with an empty one, a plain ListCell of that identifier is
    // made.
    ListCell *cell = (it != m_factories.constEnd() && *it) ? (*it)() : new ListCell(identifier);
    // A factory's cell without an identifier takes the requested one, so enqueueing returns it to
    // this queue.
    if (cell->m_reuseIdentifier.isEmpty())
        cell->m_reuseIdentifier = identifier;
    adopt(cell);
    return cell;
}

void ListView::adopt(ListCell *cell)
{
    // Repeated calls (configuredCell adopts every cell) leave an owned cell alone, so the event
    // filter is installed once.
    if (cell->parentWidget() == m_content)
        return;
    // Hidden until updateVisibleCells shows it at its frame.
    cell->hide();
    cell->setParent(m_content);
    cell->installEventFilter(this);
}

ListCell *ListView::configuredCell(const IndexPath &path)
{
    // A cell measured for this row during layout is used without asking the data source again.
    if (ListCell *prepared = m_prepared.take(path))
        return prepared;
    // No data source, or a null answer, gives a plain cell of the empty identifier.
    ListCell *cell = m_dataSource ? m_dataSource->cellForItem(this, path) : nullptr;
    if (!cell)
        cell = dequeueReusableCell(QString());
    // A cell the data source made itself rather than dequeued becomes a child of the content here.
    adopt(cell);
    return cell;
}

void ListView::enqueueReusableCell(ListCell *cell)
{
    if (!cell)
        return;
    // A cell that leaves while pressed drops the press, so a later release cannot select the row
    // it shows next.
    if (m_pressed == cell)
        m_pressed = nullptr;
    // Out of the view at once, as a cell leaves it on the phone: given out again in the same
    // update, it is reconfigured unseen (no cross-fade of its old look) and shown in its new
    // place before anything is painted.
    cell->hide();
    // Queued under its identifier at this moment, the one dequeueReusableCell looks up.
    m_queues[cell->reuseIdentifier()].append(cell);
}

void ListView::keepPreparedCell(const IndexPath &path, const QRectF &frame, ListCell *cell)
{
    // Kept only when its frame overlaps the band and the row has no prepared cell yet; with the
    // band 700..1900, a row at y 1850 is kept, one starting at 1900 is not.
    const auto [top, bottom] = cellBand();
    if (frame.bottom() > top && frame.top() < bottom && !m_prepared.contains(path))
        m_prepared.insert(path, cell);
    else
        enqueueReusableCell(cell); // the next row measured takes it again
}

void ListView::returnPreparedCells()
{
    // Prepared cells that updateVisibleCells did not place go back to their queues, so m_prepared
    // is empty between updates.
    for (ListCell *cell : std::as_const(m_prepared))
        enqueueReusableCell(cell);
    m_prepared.clear();
}

QList<int> ListView::countsFromDataSource() const
{
    QList<int> counts;
    if (!m_dataSource)
        return counts;
    // The data source API takes a non-const list.
    auto *self = const_cast<ListView *>(this);
    // Negative answers count as zero sections or items.
    const int sections = std::max(0, m_dataSource->numberOfSections(self));
    counts.reserve(sections);
    for (int s = 0; s < sections; ++s)
        counts.append(std::max(0, m_dataSource->numberOfItems(self, s)));
    return counts;
}

void ListView::reloadData()
{
    // A reload drops every cell, so each row on screen is configured afresh.
    for (ListCell *cell : std::as_const(m_cells))
        enqueueReusableCell(cell);
    m_cells.clear();
    m_pathOfCell.clear();
    const QList<int> counts = countsFromDataSource();
    // A null diff tells the subclass that nothing per row carries over.
    rowsWillChange(nullptr, counts);
    m_counts = counts;
    layOut();
    // Flat indices may now name other rows, so interfaces made for cell-less rows are dropped.
    forgetAccessibleItems();
    Accessibility::notifyChildrenChanged(this);
}

void ListView::performBatchUpdates(const RowDiff &diff)
{
    // Without a data source the counts come back empty and the reload clears the list.
    if (!m_dataSource) {
        reloadData();
        return;
    }
    // A rebuild that changed nothing leaves rows, frames and cells as they are.
    if (!diff.hasChanges() && countsFromDataSource() == m_counts)
        return;
    // Cells of rows the diff keeps unchanged travel from their old place to their new one;
    // the others go back to their queues, and rows on screen without a cell get one below.
    QHash<IndexPath, ListCell *> kept;
    // The range of rows with cells, by IndexPath order, lets the carry step reject far rows
    // quickly.
    if (!m_cells.isEmpty()) {
        IndexPath first = m_cells.constBegin().key();
        IndexPath last = first;
        for (auto it = m_cells.constBegin(); it != m_cells.constEnd(); ++it) {
            first = std::min(first, it.key());
            last = std::max(last, it.key());
        }
        // A modified row gets a fresh cell even when the diff also lists it as unchanged or moved.
        QSet<IndexPath> modified;
        for (const RowChange &change : diff.modifiedRows)
            modified.insert(change.from);
        auto carry = [&](const RowChange &change) {
            // Most kept rows are far from the screen: two comparisons set them aside.
            if (change.from < first || last < change.from || modified.contains(change.from))
                return;
            // Taking the cell out of m_cells keeps it from being enqueued below.
            if (ListCell *cell = m_cells.take(change.from))
                kept.insert(change.to, cell);
        };
        for (const RowChange &change : diff.unchangedRows)
            carry(change);
        for (const RowChange &change : diff.movedRows)
            carry(change);
    }
    // What remains are cells of deleted, modified or unnamed rows.
    for (ListCell *cell : std::as_const(m_cells))
        enqueueReusableCell(cell);
    m_cells = std::move(kept);
    // The reverse map is rebuilt for the carried cells under their new paths.
    m_pathOfCell.clear();
    for (auto it = m_cells.constBegin(); it != m_cells.constEnd(); ++it)
        m_pathOfCell.insert(it.value(), it.key());

    const QList<int> counts = countsFromDataSource();
    // The subclass carries its per-row data before layOut reads the new counts.
    rowsWillChange(&diff, counts);
    m_counts = counts;
    layOut();
    // Rows that only changed content keep their accessible children.
    if (isStructural(diff)) {
        forgetAccessibleItems();
        Accessibility::notifyChildrenChanged(this);
    }
}

void ListView::applyDiff(const RowDataModel &oldModel, const RowDiff &diff)
{
    // An empty old model has nothing to diff against, so everything reloads.
    if (oldModel.isEmpty())
        reloadData();
    else
        performBatchUpdates(diff);
}

void ListView::relayout()
{
    // The subclass drops its measurements first, so layOutItems measures every row again.
    forgetMeasurements();
    m_laidOutWidth = -1;
    layOut();
}

void ListView::layOut()
{
    const qreal width = viewport()->width();
    // Most updates of a long list leave most frames as they were (a tile replaced in place, one
    // added): only the frames from the first that changed are replaced and indexed again.
    const LaidOutFrames laid = layOutItems(width, m_counts);
    // Frames before laid.from stay as they are.
    m_frames.replaceFrom(m_counts, laid.from, laid.frames);
    m_laidOutWidth = width;
    // The content height is rounded up, so 1000.5 becomes 1001.
    m_content->resize(int(width), int(std::ceil(laid.height)));
    updateVisibleCells();
}

std::pair<qreal, qreal> ListView::cellBand() const
{
    const qreal visible = viewport()->height();
    // Half a screen above and below the visible part: scrolled to 1000 in a 600 px viewport, the
    // band is 700..1900.
    return {verticalScrollBar()->value() - visible / 2,
            verticalScrollBar()->value() + visible * 1.5};
}

void ListView::updateVisibleCells()
{
    const auto [top, bottom] = cellBand();
    const QList<IndexPath> wanted = m_frames.itemsMeeting(top, bottom);
    const QSet<IndexPath> wantedSet(wanted.cbegin(), wanted.cend());
    // Cells of rows leaving the band return to their queues; erase yields the next entry.
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        if (wantedSet.contains(it.key())) {
            ++it;
            continue;
        }
        m_pathOfCell.remove(it.value());
        enqueueReusableCell(it.value());
        it = m_cells.erase(it);
    }
    for (const IndexPath &path : wanted) {
        ListCell *cell = m_cells.value(path);
        if (!cell) {
            // May take the cell prepared while measuring.
            cell = configuredCell(path);
            m_cells.insert(path, cell);
            m_pathOfCell.insert(cell, path);
        }
        const QRectF frame = m_frames.frame(path);
        // Geometry is set only when the frame differs.
        if (cell->frame() != frame)
            cell->setFrame(frame);
        // Shown only after placing, so it never appears at its old frame.
        if (cell->isHidden())
            cell->show();
    }
    // Prepared cells for rows outside the band go back to their queues.
    returnPreparedCells();
}

ListCell *ListView::cellForItem(const IndexPath &path) const
{
    return m_cells.value(path);
}

std::optional<IndexPath> ListView::indexPathForCell(const QWidget *cell) const
{
    const auto it = m_pathOfCell.constFind(cell);
    return it != m_pathOfCell.constEnd() ? std::optional<IndexPath>(*it) : std::nullopt;
}

QList<IndexPath> ListView::indexPathsForVisibleItems() const
{
    QList<IndexPath> paths = m_cells.keys();
    // QHash keys come in no order, so they are sorted.
    std::sort(paths.begin(), paths.end());
    return paths;
}

void ListView::deselectItem(const IndexPath &path, bool)
{
    // A row without a cell has nothing to clear.
    if (ListCell *cell = cellForItem(path)) {
        cell->setSelected(false);
        cell->setHighlighted(false);
    }
}

void ListView::scrollToItem(const IndexPath &path)
{
    const QRectF frame = m_frames.frame(path);
    // A null frame leaves the scroll position as it is.
    if (frame.isNull())
        return;
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(
        scrollValueShowing(bar->value(), frame.top(), frame.bottom(), viewport()->height()));
}

void ListView::tapItem(const IndexPath &path)
{
    // Needs a data source, a row the frames hold and the data source's leave to highlight it.
    if (!m_dataSource || !m_frames.contains(path) || !m_dataSource->shouldHighlightItem(this, path))
        return;
    // Scrolling first runs updateVisibleCells through the scroll bar, so the row should have a
    // cell.
    scrollToItem(path);
    ListCell *cell = cellForItem(path);
    if (!cell)
        return;
    // The callbacks come in the order of a real press and release: highlight, unhighlight, select.
    cell->setHighlighted(true);
    m_dataSource->didHighlightItem(this, path);
    cell->setHighlighted(false);
    m_dataSource->didUnhighlightItem(this, path);
    cell->setSelected(true);
    m_dataSource->didSelectItem(this, path);
}

bool ListView::eventFilter(QObject *watched, QEvent *event)
{
    // The pull sees every event first, so a pulling move is consumed before cell handling.
    if (handlePull(event))
        return true;
    if (auto *cell = qobject_cast<ListCell *>(watched); cell && handleCellTouch(cell, event))
        return true;
    return QScrollArea::eventFilter(watched, event);
}

bool ListView::handleCellTouch(ListCell *cell, QEvent *event)
{
    if (!m_dataSource)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        const auto path = indexPathForCell(cell);
        // Only rows that may highlight become pressed; the press is not consumed, so the cell
        // still gets it.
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
            // The position is in the cell's coordinates; a release after dragging off the cell
            // only unhighlights.
            if (cell->rect().contains(mouse->position().toPoint())) {
                cell->setSelected(true);
                m_dataSource->didSelectItem(this, *path);
            }
        }
    }
    // Cell touches are never consumed.
    return false;
}

// A drag that starts at the top and goes down pulls the rows after the finger; let go far
// enough down, it starts the refresh control. The release is then no tap on a cell.
bool ListView::handlePull(QEvent *event)
{
    if (!m_refreshControl)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Every press starts a new drag record, tracked only for the left button; the start is
        // global because events come from both the content and the cells.
        m_drag = {mouse->button() == Qt::LeftButton, false, mouse->globalPosition()};
        return false;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_drag.tracking || !(mouse->buttons() & Qt::LeftButton))
            return false;
        const qreal down = mouse->globalPosition().y() - m_drag.start.y();
        if (!m_drag.pulling) {
            // A pull begins only past the slop, scrolled to the very top and while not already
            // refreshing.
            if (down < kDragSlop || verticalScrollBar()->value() > 0 ||
                m_refreshControl->isRefreshing()) {
                return false;
            }
            m_drag.pulling = true;
            // The pressed cell loses its press, so the release does not select it.
            if (ListCell *pressed = m_pressed) {
                m_pressed = nullptr;
                pressed->setHighlighted(false);
                if (const auto path = indexPathForCell(pressed))
                    m_dataSource->didUnhighlightItem(this, *path);
            }
        }
        // The distance beyond the slop, capped at 1.5 control heights; a finger 30 px down gives
        // 22.
        setPullDistance(std::clamp(down - kDragSlop, 0.0, RefreshControlView::kHeight * 1.5));
        // Consumed moves neither scroll nor reach the cell.
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const bool pulled = m_drag.pulling;
        // Reset before deciding, so the next press starts clean.
        m_drag = {};
        if (!pulled)
            return false;
        if (m_pullDistance >= RefreshControlView::kTriggerDistance)
            m_refreshControl->pull(); // shows the control through refreshingChanged
        // Settles at the control's height while refreshing, otherwise closes.
        setPullDistance(m_refreshControl->isRefreshing() ? RefreshControlView::kHeight : 0);
        return true;
    }
    default:
        return false;
    }
}

void ListView::setRefreshControl(RefreshControl *control)
{
    // Signals of the old control no longer reach this list.
    if (m_refreshControl)
        disconnect(m_refreshControl, nullptr, this, nullptr);
    // The old control's view goes with it; the new one is a child of the list.
    delete m_refreshView;
    m_refreshView = nullptr;
    m_refreshControl = control;
    if (!control)
        return;
    m_refreshView = new RefreshControlView(control, this);
    m_refreshView->hide();
    connect(control, &RefreshControl::refreshingChanged, this, &ListView::refreshingChanged);
    // Brings the view and margin in line with the control's current state.
    refreshingChanged(control->isRefreshing());
}

void ListView::refreshingChanged(bool refreshing)
{
    if (m_refreshView)
        m_refreshView->showRefreshing(refreshing);
    // While pulling, the finger sets the distance; the release settles it.
    if (!m_drag.pulling)
        setPullDistance(refreshing ? RefreshControlView::kHeight : 0);
}

void ListView::setPullDistance(qreal distance)
{
    m_pullDistance = distance;
    // The rows move down by the distance; the control sits in the room that opens above them.
    setViewportMargins(0, qRound(distance), 0, 0);
    if (!m_refreshView)
        return;
    const QRect area = contentsRect();
    // The control's bottom edge sits at the pull distance below the top of the contents rect; at a
    // distance of its own height it shows whole.
    m_refreshView->setFrame(QRectF(area.left(), area.top() + distance - RefreshControlView::kHeight,
                                   area.width(), RefreshControlView::kHeight));
    m_refreshView->setVisible(distance > 0);
    // Raised above the viewport, which shares its parent.
    m_refreshView->raise();
}

void ListView::wheelEvent(QWheelEvent *event)
{
    // Turning up at the top: enough of it starts a refresh.
    if (m_refreshControl && verticalScrollBar()->value() == 0 && event->angleDelta().y() > 0) {
        // Turns add up: three steps of 120 reach 360.
        m_wheelPull += event->angleDelta().y();
        if (m_wheelPull >= kWheelPull) {
            m_wheelPull = 0;
            m_refreshControl->pull();
        }
    } else {
        // Any other wheel turn, or one below the top, starts the count over.
        m_wheelPull = 0;
    }
    // The wheel always scrolls as well.
    QScrollArea::wheelEvent(event);
}

void ListView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // A new width measures every row again; a new height only changes the band.
    if (viewport()->width() != m_laidOutWidth)
        relayout();
    else
        updateVisibleCells();
    // The contents rect moved, so the control is placed again.
    if (m_pullDistance > 0)
        setPullDistance(m_pullDistance);
}

QAccessibleInterface *ListView::accessibleItem(int flatIndex)
{
    // Indices outside the laid-out rows have no interface.
    if (flatIndex < 0 || flatIndex >= m_frames.totalCount())
        return nullptr;
    // A row with a cell answers with the cell's own interface.
    if (ListCell *cell = cellForItem(m_frames.pathAt(flatIndex)))
        return QAccessible::queryAccessibleInterface(cell);
    // An interface already made for this index is given again.
    if (const auto it = m_accessibleItems.constFind(flatIndex); it != m_accessibleItems.constEnd())
        return QAccessible::accessibleInterface(*it);
    auto *item = new AccessibleListItem(this, flatIndex);
    // The id is kept so forgetAccessibleItems can unregister it.
    m_accessibleItems.insert(flatIndex, QAccessible::registerAccessibleInterface(item));
    return item;
}

int ListView::accessibleIndexOf(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    // An item belonging to another list is not a child here.
    if (const auto *item = dynamic_cast<const AccessibleListItem *>(child))
        return item->list() == this ? item->flatIndex() : -1;
    // A cell widget maps through m_pathOfCell; a widget without a row gives -1.
    if (child->object() && child->object()->isWidgetType()) {
        if (const auto path = indexPathForCell(static_cast<QWidget *>(child->object())))
            return m_frames.flatIndex(*path);
    }
    return -1;
}

QString ListView::accessibleNameForItem(const IndexPath &path)
{
    if (!m_dataSource || !m_frames.contains(path))
        return {};
    // The data source's name comes first.
    QString name = m_dataSource->accessibleNameForItem(this, path);
    if (!name.isEmpty())
        return name;
    if (ListCell *cell = cellForItem(path))
        return QAccessible::queryAccessibleInterface(cell)->text(QAccessible::Name);
    // Read from a cell configured for the row and handed straight back.
    ListCell *cell = configuredCell(path);
    name = QAccessible::queryAccessibleInterface(cell)->text(QAccessible::Name);
    enqueueReusableCell(cell);
    returnPreparedCells();
    return name;
}

void ListView::forgetAccessibleItems()
{
    for (const QAccessible::Id id : std::as_const(m_accessibleItems))
        QAccessible::deleteAccessibleInterface(id);
    m_accessibleItems.clear();
}

LaidOutFrames TableView::layOutItems(qreal width, const QList<int> &counts)
{
    // A change in the number of sections discards every height.
    if (m_heights.size() != counts.size()) {
        m_heights = QList<QList<qreal>>(counts.size());
    }
    LaidOutFrames laid;
    // Room for every item of every section.
    laid.frames.reserve(std::accumulate(counts.cbegin(), counts.cend(), size_t(0)));
    qreal y = 0;
    for (int s = 0; s < counts.size(); ++s) {
        QList<qreal> &heights = m_heights[s];
        // A section whose row count changed is measured again.
        if (heights.size() != counts[s])
            heights = QList<qreal>(counts[s], -1);
        for (int r = 0; r < counts[s]; ++r) {
            // An unmeasured row is measured at its top, so a prepared cell can be kept against the
            // band.
            if (heights[r] < 0)
                heights[r] = measure({s, r}, width, y);
            // Heights 44 and 60 give frames at y 0 and 44 and a content height of 104.
            laid.frames.emplace_back(0, y, width, heights[r]);
            y += heights[r];
        }
    }
    laid.height = y;
    return laid;
}

qreal TableView::measure(const IndexPath &path, qreal width, qreal top)
{
    // A non-negative answer from the data source wins, 0 included.
    qreal height = dataSource() ? dataSource()->heightForItem(this, path) : -1;
    if (height >= 0)
        return height;
    // The cell's own height, from a cell configured for the row and handed straight back.
    ListCell *cell = configuredCell(path);
    const qreal fitting = cell->sizeThatFits(QSizeF(width, 0)).height();
    // A plain ListCell fits to height 0, so it gets 44.
    height = fitting > 0 ? fitting : kDefaultRowHeight;
    // The frame decides whether the cell waits for this row or goes back.
    keepPreparedCell(path, QRectF(0, top, width, height), cell);
    return height;
}

void TableView::rowsWillChange(const RowDiff *diff, const QList<int> &counts)
{
    // Every row starts unmeasured.
    QList<QList<qreal>> next(counts.size());
    for (int s = 0; s < counts.size(); ++s)
        next[s] = QList<qreal>(counts[s], -1);
    if (diff) {
        // Rows kept unchanged keep their measured heights.
        QSet<IndexPath> modified;
        for (const RowChange &change : diff->modifiedRows)
            modified.insert(change.from);
        auto carry = [&](const RowChange &change) {
            // Only rows inside both the old and the new counts carry their heights; modified rows
            // are measured again.
            if (modified.contains(change.from) || change.to.section >= next.size() ||
                change.to.row >= next[change.to.section].size() ||
                change.from.section >= m_heights.size() ||
                change.from.row >= m_heights[change.from.section].size())
                return;
            next[change.to.section][change.to.row] =
                m_heights[change.from.section][change.from.row];
        };
        for (const RowChange &change : diff->unchangedRows)
            carry(change);
        for (const RowChange &change : diff->movedRows)
            carry(change);
    }
    m_heights = std::move(next);
}

} // namespace pt
