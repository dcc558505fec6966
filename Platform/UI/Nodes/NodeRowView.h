#pragma once

#include "Platform/UI/View.h"

namespace pt {

class CellNode;
class NodeTableView;

// The widget of one shown table row: paints its cell node's layer-backed tree, holds the
// widgets of its view-backed nodes, shows highlight and selection, and reports touches
// to the table.
class NodeRowView : public View
{
    Q_OBJECT

public:
    NodeRowView(CellNode *node, NodeTableView *table, QWidget *parent);
    CellNode *node() const { return m_node; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    CellNode *m_node;       // owned by the table's row, which deletes this view first
    NodeTableView *m_table; // the table owns this view through its content widget
};

} // namespace pt
