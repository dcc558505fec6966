#pragma once

#include "Platform/UI/View.h"

namespace pt {

class DisplayNode;

// The widget of a view-backed node: paints the node (and its layer-backed subnodes).
// The node owns it through Qt's parent chain of its row and forgets it when it goes.
class NodeView : public View
{
    Q_OBJECT

public:
    NodeView(DisplayNode *node, QWidget *parent = nullptr);
    DisplayNode *node() const { return m_node; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DisplayNode *m_node; // the node outlives its view: it deletes the view when it goes
};

} // namespace pt
