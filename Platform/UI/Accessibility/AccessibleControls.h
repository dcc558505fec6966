#pragma once

#include <QString>

class QAccessibleInterface;
class QWidget;

namespace pt::AccessibleControls {

// The interface of a control the member operates or reads (button, label, switch, progress
// and activity indicators, image) when className names one, else nothing.
QAccessibleInterface *interfaceFor(const QString &className, QWidget *widget);

} // namespace pt::AccessibleControls
