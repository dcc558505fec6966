/*
 * Paints a view-backed node's contents into its widget with antialiasing; the widget lets mouse
 * events pass through to whatever lies beneath it.
 */
#include "Platform/UI/Nodes/NodeView.h"

#include "Platform/UI/Nodes/DisplayNode.h"

#include <QPainter>

namespace pt {

NodeView::NodeView(DisplayNode *node, QWidget *parent) : View(parent), m_node(node)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void NodeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_node->paintContents(painter);
}

} // namespace pt
