/*
 * Builds the child list that container interfaces show a screen reader, and the list and row
 * behaviour on top of it. AccessibleContainer rebuilds its children on every call from the
 * widget's direct child widgets, leaving out windows and unnamed images, so childCount, child and
 * indexOfChild always agree on one ordering. AccessibleRow leaves the owning list, the shown text
 * and selection to subclasses and turns them into parent, name, state and the press action.
 */
#include "Platform/UI/Accessibility/AccessibleContainer.h"

#include "Platform/UI/Accessibility/Accessibility.h"
#include "Platform/UI/ImageView.h"

namespace pt {

// An ImageView counts as decoration only while its accessible name is empty; once a screen names
// it, it is a child again.
bool isDecoration(const QWidget *widget)
{
    return qobject_cast<const ImageView *>(widget) && widget->accessibleName().isEmpty();
}

int AccessibleContainer::childCount() const
{
    return int(children().size());
}

// Out-of-range indexes give nullptr, including -1 and any index into an empty list.
QAccessibleInterface *interfaceAmong(const QList<QWidget *> &children, int index)
{
    return index >= 0 && index < children.size()
               ? QAccessible::queryAccessibleInterface(children.at(index))
               : nullptr;
}

// An interface with no object, or whose object is not a widget (such as a list item for a row with
// no cell), is never among the children and gives -1.
int indexAmong(const QList<QWidget *> &children, const QAccessibleInterface *child)
{
    return child && child->object() && child->object()->isWidgetType()
               ? int(children.indexOf(static_cast<QWidget *>(child->object())))
               : -1;
}

QAccessibleInterface *AccessibleContainer::child(int index) const
{
    return interfaceAmong(children(), index);
}

int AccessibleContainer::indexOfChild(const QAccessibleInterface *child) const
{
    return indexAmong(children(), child);
}

// Rebuilt on each call, so the list follows widgets added or removed since the last query; the
// order is the widget's child order.
QList<QWidget *> AccessibleContainer::children() const
{
    QList<QWidget *> list;
    const auto widgets = widget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : widgets) {
        if (!child->isWindow() && !isDecoration(child))
            list.append(child);
    }
    return list;
}

QString AccessibleList::text(QAccessible::Text kind) const
{
    // A list has no shown text of its own, so only a label or caption can name it.
    if (kind == QAccessible::Name)
        return Accessibility::controlName(widget(), QString());
    return AccessibleContainer::text(kind);
}

// The subclass finds the list past the scrolling widgets in between; only when it gives none does
// the row fall back to its widget parent.
QAccessibleInterface *AccessibleRow::parent() const
{
    if (QWidget *owner = list())
        return QAccessible::queryAccessibleInterface(owner);
    return AccessibleContainer::parent();
}

QString AccessibleRow::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Name)
        return Accessibility::controlName(widget(), shownText());
    return AccessibleContainer::text(kind);
}

QAccessible::State AccessibleRow::state() const
{
    QAccessible::State state = AccessibleContainer::state();
    state.selectable = isSelectable();
    state.selected = isSelected();
    return state;
}

QStringList AccessibleRow::actionNames() const
{
    return isSelectable() ? QStringList{pressAction()} : QStringList{};
}

// Nothing happens on a hidden row or on one that cannot be selected; actionNames offers no action
// in the second case.
void AccessibleRow::doAction(const QString &action)
{
    if (action == pressAction() && isSelectable() && widget()->isVisible())
        select();
}

} // namespace pt
