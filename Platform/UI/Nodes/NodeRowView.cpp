#include "Platform/UI/Nodes/NodeRowView.h"

#include "Platform/UI/Nodes/CellNode.h"
#include "Platform/UI/Nodes/NodeTableView.h"

#include <QMouseEvent>
#include <QPainter>

namespace pt {

NodeRowView::NodeRowView(CellNode *node, NodeTableView *table, QWidget *parent)
    : View(parent), m_node(node), m_table(table)
{
}

void NodeRowView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_node->isHidden())
        return;
    // A cell's background fills its row, also where the cell measured narrower.
    const QColor background = m_node->backgroundColor();
    if (background.isValid() && background.alpha() > 0)
        painter.fillRect(rect(), background);
    painter.save();
    painter.translate(m_node->frame().topLeft());
    painter.setOpacity(m_node->alpha());
    m_node->paintContents(painter, false);
    painter.restore();
    if (m_node->isHighlighted() || m_node->isSelected())
        painter.fillRect(rect(), QColor(0xd9, 0xd9, 0xd9, 0x99));
}

void NodeRowView::mousePressEvent(QMouseEvent *event)
{
    // A press that a control of the row let through (a switch) is not a tap on the row.
    if (event->button() != Qt::LeftButton || childAt(event->position().toPoint()))
        return;
    m_table->rowPressed(this);
}

void NodeRowView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_table->rowReleased(this, rect().contains(event->position().toPoint()));
}

} // namespace pt
