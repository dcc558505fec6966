/*
 * Supplies Qt accessibility interfaces for the node table. A factory, installed once, matches
 * NodeTableView, NodeRowView and NodeView widgets by class name and wraps them as a list, a row,
 * and static text or a container. The list's children come from the table by flat row index. Rows
 * that have no widget are represented by TableRowItem objects built by makeRow. These derive their
 * name, screen rectangle and press action from the table's index path for that index, and
 * rowIndexOf recognises them again. rowIsSelectable decides selectability for both kinds of row,
 * from the data source's highlight answer.
 */
#include "Platform/UI/Nodes/AccessibleNodes.h"

#include "Platform/UI/Accessibility/Accessibility.h"
#include "Platform/UI/Accessibility/AccessibleContainer.h"
#include "Platform/UI/Nodes/CellNode.h"
#include "Platform/UI/Nodes/NodeRowView.h"
#include "Platform/UI/Nodes/NodeTableView.h"
#include "Platform/UI/Nodes/NodeView.h"
#include "Platform/UI/Nodes/TextNode.h"

#include <QPointer>
#include <QWindow>
#include <mutex>

namespace pt::AccessibleNodes {

namespace {

// The rows' texts a screen reader reads, less glyphs (a disclosure arrow says nothing).
QString readableTexts(const CellNode *node)
{
    // For example, texts Title, X and Detail, where X is not readable, become "Title, Detail".
    QStringList texts = node->accessibleTexts();
    texts.removeIf([](const QString &text) { return !Accessibility::isReadable(text); });
    return texts.join(QStringLiteral(", "));
}

bool rowIsSelectable(NodeTableView *table, const IndexPath &path)
{
    // Not selectable without a table, a data source or a node for the row; otherwise the data
    // source's highlight answer decides.
    return table && table->dataSource() && table->nodeForRow(path) &&
           table->dataSource()->shouldHighlightRow(table, path);
}

// Every committed row is a child, with its widget while it has one.
class TableInterface : public AccessibleList
{
public:
    explicit TableInterface(NodeTableView *table) : AccessibleList(table) {}

    // Counts every row, not only those that currently have a widget.
    int childCount() const override { return table()->totalNumberOfRows(); }
    QAccessibleInterface *child(int index) const override { return table()->accessibleRow(index); }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return table()->accessibleIndexOf(child);
    }

private:
    // The static_cast holds because the interface is only built around a NodeTableView.
    NodeTableView *table() const { return static_cast<NodeTableView *>(widget()); }
};

// A row without a widget.
class TableRowItem : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    // Keeps only a guarded table and a flat index; the item is valid while the table lives and the
    // index is below its row count.
    TableRowItem(NodeTableView *table, int flatIndex) : m_table(table), m_flatIndex(flatIndex) {}

    const NodeTableView *table() const { return m_table; }
    int flatIndex() const { return m_flatIndex; }

    bool isValid() const override
    {
        return m_table && m_flatIndex >= 0 && m_flatIndex < m_table->totalNumberOfRows();
    }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        // The handle of the table's top-level window.
        return m_table ? m_table->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        // The table's own interface is the parent.
        return m_table ? QAccessible::queryAccessibleInterface(m_table.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override
    {
        // Only the name is answered, and only while the item is valid.
        if (kind != QAccessible::Name || !isValid())
            return {};
        return readableTexts(m_table->nodeForRow(path()));
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // The row's rectangle is in the coordinates of the table's widget(), so its corner is
        // mapped to the screen.
        const QRect row = m_table->rectForRow(path()).toAlignedRect();
        return QRect(m_table->widget()->mapToGlobal(row.topLeft()), row.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invalid = !isValid();
        state.selectable = isValid() && rowIsSelectable(m_table, path());
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The action interface is the only extra interface offered.
        return type == QAccessible::ActionInterface
                   ? static_cast<QAccessibleActionInterface *>(this)
                   : nullptr;
    }
    QStringList actionNames() const override
    {
        return isValid() && rowIsSelectable(m_table, path()) ? QStringList{pressAction()}
                                                             : QStringList{};
    }
    void doAction(const QString &action) override
    {
        // A press acts only on a valid, selectable row, by tapping it in the table.
        if (action == pressAction() && isValid() && rowIsSelectable(m_table, path()))
            m_table->tapRow(path());
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // Maps the flat index to a path on each call, so after the rows change the item speaks for
    // whatever row now has that index.
    IndexPath path() const { return m_table->pathAt(m_flatIndex); }

    QPointer<NodeTableView> m_table;
    int m_flatIndex;
};

class RowInterface : public AccessibleRow
{
public:
    explicit RowInterface(NodeRowView *row) : AccessibleRow(row) {}

protected:
    // The list is the nearest enclosing node table.
    QWidget *list() const override { return enclosing<NodeTableView>(widget()); }
    QString shownText() const override { return readableTexts(row()->node()); }
    bool isSelectable() const override { return selectablePath().has_value(); }
    bool isSelected() const override { return row()->node()->isSelected(); }
    void select() override
    {
        if (const auto path = selectablePath())
            enclosing<NodeTableView>(widget())->tapRow(*path);
    }

private:
    NodeRowView *row() const { return static_cast<NodeRowView *>(widget()); }
    // The row's place, when the member may select it.
    std::optional<IndexPath> selectablePath() const
    {
        NodeTableView *table = enclosing<NodeTableView>(widget());
        // No path when the row has no enclosing table or the table cannot place its node.
        const auto path = table ? table->indexPathForNode(row()->node()) : std::nullopt;
        return path && rowIsSelectable(table, *path) ? path : std::nullopt;
    }
};

// A view-backed text node reads as static text; other node views are containers.
class NodeViewInterface : public QAccessibleWidget
{
public:
    explicit NodeViewInterface(NodeView *view) : QAccessibleWidget(view) {}

    QAccessible::Role role() const override
    {
        // Static text when the view's node is a TextNode; any other node reads as a container.
        return dynamic_cast<const TextNode *>(static_cast<NodeView *>(widget())->node())
                   ? QAccessible::StaticText
                   : QAccessible::Client;
    }
};

QAccessibleInterface *nodeInterface(const QString &className, QObject *object)
{
    // Objects that are not widgets get no interface from this factory.
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("pt::NodeTableView"))
        return new TableInterface(static_cast<NodeTableView *>(object));
    if (className == QLatin1String("pt::NodeRowView"))
        return new RowInterface(static_cast<NodeRowView *>(object));
    if (className == QLatin1String("pt::NodeView"))
        return new NodeViewInterface(static_cast<NodeView *>(object));
    return nullptr;
}

} // namespace

QAccessibleInterface *makeRow(NodeTableView *table, int flatIndex)
{
    return new TableRowItem(table, flatIndex);
}

int rowIndexOf(const NodeTableView *table, const QAccessibleInterface *child)
{
    // Only a TableRowItem that belongs to this same table gives an index.
    const auto *row = dynamic_cast<const TableRowItem *>(child);
    return row && row->table() == table ? row->flatIndex() : -1;
}

void install()
{
    // call_once installs the factory a single time, even if several tables are created, from any
    // thread.
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(nodeInterface); });
}

} // namespace pt::AccessibleNodes
