/*
 * Holds a screen's title, left and right bar button lists, and back-button flag, and emits changed
 * after each setter so the bar can redraw. Item lists are stored as guarded pointers, and the
 * getters read them through alive, which drops items deleted since. Setting a list passes its
 * items through adopt, which parents unowned items to this object and forwards each item's own
 * changed signal. The single-item and collection setters reduce to the list setters.
 */
#include "Platform/UI/NavigationItem.h"

namespace pt {

void NavigationItem::setTitle(const QString &title)
{
    // Setting the same title again emits nothing.
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT changed();
}

BarButtonItem *NavigationItem::leftBarButtonItem() const
{
    const auto items = leftBarButtonItems();
    return items.isEmpty() ? nullptr : items.first();
}

BarButtonItem *NavigationItem::rightBarButtonItem() const
{
    const auto items = rightBarButtonItems();
    return items.isEmpty() ? nullptr : items.first();
}

void NavigationItem::setRightBarButtonItems(const QList<BarButtonItem *> &items, bool)
{
    // The animated flag is ignored; the whole list is replaced and changed is emitted even if the
    // list is the same.
    m_right = adopt(items);
    Q_EMIT changed();
}

void NavigationItem::setLeftBarButtonItems(const QList<BarButtonItem *> &items, bool)
{
    m_left = adopt(items);
    Q_EMIT changed();
}

void NavigationItem::setRightBarButtonItem(BarButtonItem *item, bool animated)
{
    // A null item clears the side.
    setRightBarButtonItems(item ? QList<BarButtonItem *>{item} : QList<BarButtonItem *>{},
                           animated);
}

void NavigationItem::setLeftBarButtonItem(BarButtonItem *item, bool animated)
{
    setLeftBarButtonItems(item ? QList<BarButtonItem *>{item} : QList<BarButtonItem *>{}, animated);
}

void NavigationItem::setRightBarButtonItemsCollection(const QList<BarButtonItem *> &items)
{
    // Items are ordered by tag before they are stored.
    setRightBarButtonItems(BarButtonItem::sortedByTag(items));
}

void NavigationItem::setLeftBarButtonItemsCollection(const QList<BarButtonItem *> &items)
{
    setLeftBarButtonItems(BarButtonItem::sortedByTag(items));
}

void NavigationItem::setHidesBackButton(bool hides, bool)
{
    // Emits changed even when the value is unchanged.
    m_hidesBackButton = hides;
    Q_EMIT changed();
}

// Keeps the stored order and skips deleted items.
QList<BarButtonItem *> NavigationItem::alive(const QList<QPointer<BarButtonItem>> &items)
{
    QList<BarButtonItem *> result;
    for (const auto &item : items) {
        if (item)
            result.append(item);
    }
    return result;
}

QList<QPointer<BarButtonItem>> NavigationItem::adopt(const QList<BarButtonItem *> &items)
{
    QList<QPointer<BarButtonItem>> result;
    for (BarButtonItem *item : items) {
        // Null entries are dropped from the stored list.
        if (!item)
            continue;
        // Items that already have a parent keep it; only unowned items become children of this
        // object.
        if (!item->parent())
            item->setParent(this);
        // UniqueConnection keeps a re-set item from forwarding its changes twice.
        connect(item, &BarButtonItem::changed, this, &NavigationItem::changed,
                Qt::UniqueConnection);
        result.append(item);
    }
    return result;
}

} // namespace pt
