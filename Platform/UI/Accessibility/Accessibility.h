#pragma once

#include <QAccessible>
#include <QString>
#include <QVariant>

class QObject;
class QWidget;

namespace pt {

// How the UI layer's controls reach assistive technology (screen readers, and scripted checks
// over AT-SPI): each control kind has a QAccessibleWidget of its own with its real role, the
// name a person reads and its default action, made by a factory that the first View installs.
//
// A control's name is, in this order: the accessible name a screen gave it (setLabel, for an
// icon-only control its translated meaning), the text of the label that captions it
// (setCaption), and what it shows (title, text, placeholder). Outlet names stay in objectName
// and never become names.
namespace Accessibility {

// Installs the factory (once; later calls do nothing).
void install();

// The name a screen gives a control, replacing what it would derive from its content.
void setLabel(QWidget *control, const QString &label);
// A label that captions the control (a field's "E-mail" above it); its text names the control
// unless the control has a label of its own.
void setCaption(QWidget *control, QWidget *caption);
QWidget *caption(const QWidget *control);

// Text a person can read aloud: with a letter or a digit, not only pictures from an icon font
// (glyphs in the private-use planes) or symbols.
bool isReadable(const QString &text);
// The control's name by the rule above, with shownText as what it shows.
QString controlName(const QWidget *control, const QString &shownText);
// The readable texts a view shows, in child order, joined (a list row's name).
QString shownText(const QWidget *view);

// Change notices. They cost nothing while no assistive technology listens.
void notifyNameChanged(QWidget *control);
void notifyStateChanged(QObject *object, const QAccessible::State &changed);
void notifyValueChanged(QObject *object, const QVariant &value);
// The children of a container changed (rows reloaded, a page turned).
void notifyChildrenChanged(QObject *container);

} // namespace Accessibility

} // namespace pt
