#pragma once

#include "Platform/UI/Nodes/DisplayNode.h"

namespace pt {

// The root node of one table row. The table measures it within (table width, unbounded
// height), lays its tree out on the thread that built it, and hands it to the main thread
// whole. Its background colour fills the whole row.
class CellNode : public DisplayNode
{
public:
    CellNode() = default;

    // Main thread: the table sets these as the row is touched and selected.
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

private:
    bool m_highlighted = false;
    bool m_selected = false;
};

} // namespace pt
