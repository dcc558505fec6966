#include "Platform/UI/Nodes/AccessibleNodes.h"

#include "Platform/UI/Accessibility/Accessibility.h"
#include "Platform/UI/Nodes/CellNode.h"
#include "Platform/UI/Nodes/NodeRowView.h"
#include "Platform/UI/Nodes/NodeTableView.h"
#include "Platform/UI/Nodes/NodeView.h"
#include "Platform/UI/Nodes/TextNode.h"

#include <QAccessibleWidget>
#include <mutex>

namespace pt::AccessibleNodes {

namespace {

NodeTableView *tableOf(const QWidget *row)
{
    for (QWidget *ancestor = row->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto *table = qobject_cast<NodeTableView *>(ancestor))
            return table;
    }
    return nullptr;
}

// The committed rows whose widgets exist (rows far from the visible area have none yet).
QList<std::pair<IndexPath, QWidget *>> shownRows(const NodeTableView *table)
{
    QList<std::pair<IndexPath, QWidget *>> rows;
    for (int section = 0; section < table->numberOfSections(); ++section) {
        for (int row = 0; row < table->numberOfRows(section); ++row) {
            if (QWidget *view = table->viewForRow({section, row}))
                rows.append({IndexPath{section, row}, view});
        }
    }
    return rows;
}

// The table shows its rows directly, without the scrolling machinery around them.
class TableInterface : public QAccessibleWidget
{
public:
    explicit TableInterface(NodeTableView *table) : QAccessibleWidget(table, QAccessible::List) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return Accessibility::controlName(widget(), QString());
        return QAccessibleWidget::text(kind);
    }
    int childCount() const override { return int(shownRows(table()).size()); }
    QAccessibleInterface *child(int index) const override
    {
        const auto rows = shownRows(table());
        return index >= 0 && index < rows.size()
                   ? QAccessible::queryAccessibleInterface(rows.at(index).second)
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto rows = shownRows(table());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (child && rows.at(i).second == child->object())
                return int(i);
        }
        return -1;
    }

private:
    NodeTableView *table() const { return static_cast<NodeTableView *>(widget()); }
};

// A row: named by the texts of its cell; pressing it selects it as a tap does, where the
// data source lets it be selected.
class RowInterface : public QAccessibleWidget
{
public:
    explicit RowInterface(NodeRowView *row) : QAccessibleWidget(row, QAccessible::ListItem) {}

    QAccessibleInterface *parent() const override
    {
        if (NodeTableView *table = tableOf(widget()))
            return QAccessible::queryAccessibleInterface(table);
        return QAccessibleWidget::parent();
    }
    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name)
            return QAccessibleWidget::text(kind);
        // The cell's texts, less its glyphs (a disclosure arrow says nothing).
        QStringList texts = static_cast<NodeRowView *>(widget())->node()->accessibleTexts();
        texts.removeIf([](const QString &text) { return !Accessibility::isReadable(text); });
        return Accessibility::controlName(widget(), texts.join(QStringLiteral(", ")));
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = path().has_value();
        state.selected = static_cast<NodeRowView *>(widget())->node()->isSelected();
        return state;
    }
    QStringList actionNames() const override
    {
        return path() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString &action) override
    {
        const auto selectable = path();
        if (action == pressAction() && selectable && widget()->isVisible())
            tableOf(widget())->tapRow(*selectable);
    }

private:
    // The row's place, when the member may select it.
    std::optional<IndexPath> path() const
    {
        NodeTableView *table = tableOf(widget());
        if (!table || !table->dataSource())
            return std::nullopt;
        for (const auto &[path, view] : shownRows(table)) {
            if (view == widget())
                return table->dataSource()->shouldHighlightRow(table, path)
                           ? std::optional<IndexPath>(path)
                           : std::nullopt;
        }
        return std::nullopt;
    }
};

// A view-backed text node reads as static text; other node views are containers.
class NodeViewInterface : public QAccessibleWidget
{
public:
    explicit NodeViewInterface(NodeView *view) : QAccessibleWidget(view) {}

    QAccessible::Role role() const override
    {
        return dynamic_cast<const TextNode *>(static_cast<NodeView *>(widget())->node())
                   ? QAccessible::StaticText
                   : QAccessible::Client;
    }
};

QAccessibleInterface *nodeInterface(const QString &className, QObject *object)
{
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

void install()
{
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(nodeInterface); });
}

} // namespace pt::AccessibleNodes
