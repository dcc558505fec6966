/*
 * Provides null-tolerant wrappers over a navigation item's right and left bar button lists. The
 * setters do nothing for a null item and otherwise hand the list to the item. The getters return
 * the item's current list, or an empty list for a null item.
 */
#include "Utility/UI/MultipleButtonsAddition.h"

#include "Platform/UI/NavigationItem.h"

namespace MultipleButtonsAddition {

void setRightBarButtonItemsCollection(pt::NavigationItem *item,
                                      const QList<pt::BarButtonItem *> &items)
{
    if (item)
        item->setRightBarButtonItemsCollection(items);
}

void setLeftBarButtonItemsCollection(pt::NavigationItem *item,
                                     const QList<pt::BarButtonItem *> &items)
{
    if (item)
        item->setLeftBarButtonItemsCollection(items);
}

QList<pt::BarButtonItem *> rightBarButtonItemsCollection(const pt::NavigationItem *item)
{
    // An empty list rather than an error, so callers can iterate the result without checking the
    // item first.
    return item ? item->rightBarButtonItems() : QList<pt::BarButtonItem *>();
}

QList<pt::BarButtonItem *> leftBarButtonItemsCollection(const pt::NavigationItem *item)
{
    return item ? item->leftBarButtonItems() : QList<pt::BarButtonItem *>();
}

} // namespace MultipleButtonsAddition
