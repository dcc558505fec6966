#pragma once

class QAccessibleInterface;

namespace pt {
class NodeTableView;
}

namespace pt::AccessibleNodes {

// Installs the accessible interfaces of the node table (the table as a list, its rows
// as list items, text nodes as static text); once, when the first table is made.
void install();

// The interface of a committed row that has no widget yet (far from the visible part): named by
// its node's texts, pressed by bringing it on screen and tapping it.
QAccessibleInterface *makeRow(NodeTableView *table, int flatIndex);
// The row's flat index when the child is such an interface of this table, else -1.
int rowIndexOf(const NodeTableView *table, const QAccessibleInterface *child);

} // namespace pt::AccessibleNodes
