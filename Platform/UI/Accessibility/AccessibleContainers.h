#pragma once

#include <QString>

class QAccessibleInterface;
class QWidget;

namespace pt::AccessibleContainers {

// The interface of a view that holds others (window, screen, pager and its pages, lists and
// their rows, bars and their items, alerts, progress overlay) when className names one, else
// nothing.
QAccessibleInterface *interfaceFor(const QString &className, QWidget *widget);

} // namespace pt::AccessibleContainers
