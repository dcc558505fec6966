#pragma once

#include <QList>

namespace pt {
class BarButtonItem;
class NavigationItem;
} // namespace pt

// Bar button items that arrive as a collection (as an interface file connects them) are
// shown in the order of their tags, so the file's object order does not matter.
namespace MultipleButtonsAddition {

// Sorts the items by tag, ascending, and makes them the right (left) bar button items.
void setRightBarButtonItemsCollection(pt::NavigationItem *item,
                                      const QList<pt::BarButtonItem *> &items);
void setLeftBarButtonItemsCollection(pt::NavigationItem *item,
                                     const QList<pt::BarButtonItem *> &items);
// The current right (left) bar button items.
QList<pt::BarButtonItem *> rightBarButtonItemsCollection(const pt::NavigationItem *item);
QList<pt::BarButtonItem *> leftBarButtonItemsCollection(const pt::NavigationItem *item);

} // namespace MultipleButtonsAddition
