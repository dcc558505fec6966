/*
 * Stores row highlight and selection flags; each setter requests a repaint even when the value is
 * unchanged.
 */
#include "Platform/UI/Nodes/CellNode.h"

namespace pt {

void CellNode::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    setNeedsDisplay();
}

void CellNode::setSelected(bool selected)
{
    m_selected = selected;
    setNeedsDisplay();
}

} // namespace pt
