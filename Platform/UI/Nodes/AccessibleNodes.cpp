#include "Platform/UI/Nodes/AccessibleNodes.h"

#include "Platform/UI/Accessibility/Accessibility.h"
#include "Platform/UI/Accessibility/AccessibleContainer.h"
#include "Platform/UI/Nodes/CellNode.h"
#include "Platform/UI/Nodes/NodeRowView.h"
#include "Platform/UI/Nodes/NodeTableView.h"
#include "Platform/UI/Nodes/NodeView.h"
#include "Platform/UI/Nodes/TextNode.h"

#include <mutex>

namespace pt::AccessibleNodes {

namespace {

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

class TableInterface : public AccessibleList
{
public:
    explicit TableInterface(NodeTableView *table) : AccessibleList(table) {}

protected:
    QList<QWidget *> children() const override
    {
        QList<QWidget *> rows;
        for (const auto &row : shownRows(static_cast<NodeTableView *>(widget())))
            rows.append(row.second);
        return rows;
    }
};

class RowInterface : public AccessibleRow
{
public:
    explicit RowInterface(NodeRowView *row) : AccessibleRow(row) {}

protected:
    QWidget *list() const override { return enclosing<NodeTableView>(widget()); }
    // The cell's texts, less its glyphs (a disclosure arrow says nothing).
    QString shownText() const override
    {
        QStringList texts = row()->node()->accessibleTexts();
        texts.removeIf([](const QString &text) { return !Accessibility::isReadable(text); });
        return texts.join(QStringLiteral(", "));
    }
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
