/*
 * Implements the interface for a list row that has no cell, holding only a guarded pointer to the
 * ListView and the row's flat index. Text, rect, state and actions first check that the list still
 * exists and that the index is below its current item count. They then turn the index into a path
 * through the list's frames before asking the list for the name, the frame or the tap.
 */
#include "Platform/UI/Accessibility/AccessibleListItem.h"

#include "Platform/UI/ListView.h"

#include <QWindow>

namespace pt {

AccessibleListItem::AccessibleListItem(ListView *list, int flatIndex)
    : m_list(list), m_flatIndex(flatIndex)
{
}

bool AccessibleListItem::isValid() const
{
    // QPointer makes m_list null once the ListView is destroyed, so a stale item reads as invalid
    // instead of reaching a deleted list; an index past the end after rows are removed is invalid
    // too.
    return m_list && m_flatIndex >= 0 && m_flatIndex < m_list->totalNumberOfItems();
}

QWindow *AccessibleListItem::window() const
{
    // The native handle of the list's top-level window, which can be null before that window is
    // created.
    return m_list ? m_list->window()->windowHandle() : nullptr;
}

QAccessibleInterface *AccessibleListItem::parent() const
{
    return m_list ? QAccessible::queryAccessibleInterface(m_list.data()) : nullptr;
}

QString AccessibleListItem::text(QAccessible::Text kind) const
{
    if (kind != QAccessible::Name || !isValid())
        return {};
    // Whitespace around the name the list gives is trimmed.
    return m_list->accessibleNameForItem(m_list->frames().pathAt(m_flatIndex)).trimmed();
}

QRect AccessibleListItem::rect() const
{
    if (!isValid())
        return {};
    const QRect frame = m_list->frameForItem(m_list->frames().pathAt(m_flatIndex)).toAlignedRect();
    // The frame is in content-view coordinates; only its corner is mapped to global, since the
    // mapping does not change size.
    return QRect(m_list->contentView()->mapToGlobal(frame.topLeft()), frame.size());
}

QAccessible::State AccessibleListItem::state() const
{
    QAccessible::State state;
    // An invalid item reports only the invalid flag.
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    // Out of view as a row a person scrolls to, not hidden: a screen reader lists it.
    state.selectable = isSelectable();
    return state;
}

void *AccessibleListItem::interface_cast(QAccessible::InterfaceType type)
{
    // Only the action interface is exposed; other types give nullptr.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this)
                                                : nullptr;
}

bool AccessibleListItem::isSelectable() const
{
    return isValid() && m_list->dataSource() &&
           m_list->dataSource()->shouldHighlightItem(m_list, m_list->frames().pathAt(m_flatIndex));
}

QStringList AccessibleListItem::actionNames() const
{
    return isSelectable() ? QStringList{pressAction()} : QStringList{};
}

void AccessibleListItem::doAction(const QString &action)
{
    // Taps the row by its current path; nothing happens when the row cannot be selected or the
    // list is gone.
    if (action == pressAction() && isSelectable())
        m_list->tapItem(m_list->frames().pathAt(m_flatIndex));
}

} // namespace pt
