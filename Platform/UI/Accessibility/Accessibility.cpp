/*
 * Gives the UI layer's widgets their accessible interfaces and derives each control's spoken name.
 * A factory installed once with Qt tries the control interfaces, then the container ones, for
 * widgets only. A control can be linked to a caption widget whose visible text names it; the link
 * is kept as dynamic properties on both widgets, so a name change on the caption reaches every
 * control it captions. Names come from an explicit accessible name, then readable caption text,
 * then the control's own readable text, and change events are posted only while accessibility is
 * active.
 */
#include "Platform/UI/Accessibility/Accessibility.h"

#include "Platform/UI/Accessibility/AccessibleContainers.h"
#include "Platform/UI/Accessibility/AccessibleControls.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TextField.h"

#include <QLineEdit>
#include <QPointer>
#include <algorithm>
#include <mutex>

namespace pt::Accessibility {

namespace {

// On a control, a QPointer to its caption; on a caption, the list of controls it names, which lets
// notifyNameChanged reach them.
const char *const kCaptionProperty = "ptAccessibleCaption";
const char *const kCaptionedProperty = "ptAccessibleCaptioned";

// Non-widgets get nullptr, which leaves them to Qt's own interfaces; control interfaces take
// precedence over container ones.
QAccessibleInterface *uiLayerInterface(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (QAccessibleInterface *control = AccessibleControls::interfaceFor(className, widget))
        return control;
    return AccessibleContainers::interfaceFor(className, widget);
}

// A text field's name lives on its editor, whose accessible interface is Qt's own.
void pushFieldName(TextField *field)
{
    field->editor()->setAccessibleName(controlName(field, field->placeholder()));
}

QList<QPointer<QWidget>> captionedBy(const QWidget *caption)
{
    return caption->property(kCaptionedProperty).value<QList<QPointer<QWidget>>>();
}

} // namespace

void install()
{
    static std::once_flag once;
    // call_once keeps repeated calls, from any thread, from installing the factory twice.
    std::call_once(once, [] { QAccessible::installFactory(uiLayerInterface); });
}

void setLabel(QWidget *control, const QString &label)
{
    if (!control)
        return;
    control->setAccessibleName(label);
    notifyNameChanged(control);
}

void setCaption(QWidget *control, QWidget *caption)
{
    if (!control)
        return;
    control->setProperty(kCaptionProperty, QVariant::fromValue(QPointer<QWidget>(caption)));
    if (caption) {
        // Entries whose controls were destroyed read as null and are dropped, and contains keeps a
        // single entry per control, so the list does not grow on repeated calls.
        auto captioned = captionedBy(caption);
        captioned.removeAll(nullptr);
        if (!captioned.contains(control))
            captioned.append(control);
        caption->setProperty(kCaptionedProperty, QVariant::fromValue(captioned));
    }
    notifyNameChanged(control);
}

QWidget *caption(const QWidget *control)
{
    return control ? control->property(kCaptionProperty).value<QPointer<QWidget>>().data()
                   : nullptr;
}

bool isReadable(const QString &text)
{
    // Icon-font glyphs sit in the private-use planes, which hold no letters; arrows and
    // other symbols alone say nothing either.
    const auto characters = text.toUcs4();
    // A lone arrow or private-use glyph gives false; "→ Next" gives true because of its letters.
    return std::any_of(characters.begin(), characters.end(),
                       [](char32_t character) { return QChar::isLetterOrNumber(character); });
}

QString controlName(const QWidget *control, const QString &shownText)
{
    if (!control)
        return {};
    // An explicit name wins even when the caption or shown text is readable.
    if (!control->accessibleName().isEmpty())
        return control->accessibleName();
    if (const QWidget *label = caption(control)) {
        const QString captionText = Accessibility::shownText(label);
        if (isReadable(captionText))
            return captionText;
    }
    return isReadable(shownText) ? shownText.trimmed() : QString();
}

QString shownText(const QWidget *view)
{
    if (!view)
        return {};
    if (const auto *label = qobject_cast<const Label *>(view))
        return isReadable(label->text()) ? label->text().trimmed() : QString();
    if (qobject_cast<const Button *>(view))
        return {}; // a control of its own, with its own name
    QStringList texts;
    // Only direct children are read, the recursion reaching deeper ones; hidden children are
    // skipped, and a row with labels "Total" and "12" yields "Total, 12".
    const auto children = view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (const QWidget *child : children) {
        if (child->isHidden())
            continue;
        const QString text = shownText(child);
        if (!text.isEmpty())
            texts.append(text);
    }
    return texts.join(QStringLiteral(", "));
}

void notifyNameChanged(QWidget *control)
{
    if (!control)
        return;
    // A field's name goes to its editor instead, and the function returns without posting an event
    // for the field or walking controls it captions.
    if (auto *field = qobject_cast<TextField *>(control)) {
        pushFieldName(field);
        return;
    }
    // Controls captioned by this one take their names from it.
    for (const QPointer<QWidget> &captioned : captionedBy(control)) {
        if (captioned)
            notifyNameChanged(captioned);
    }
    // Names have been pushed by now; only building and posting the event depends on an active
    // client.
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(control, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void notifyStateChanged(QObject *object, const QAccessible::State &changed)
{
    if (!object || !QAccessible::isActive())
        return;
    QAccessibleStateChangeEvent event(object, changed);
    QAccessible::updateAccessibility(&event);
}

void notifyValueChanged(QObject *object, const QVariant &value)
{
    if (!object || !QAccessible::isActive())
        return;
    QAccessibleValueChangeEvent event(object, value);
    QAccessible::updateAccessibility(&event);
}

void notifyChildrenChanged(QObject *container)
{
    if (!container || !QAccessible::isActive())
        return;
    // A change in a container's children is reported as ObjectReorder.
    QAccessibleEvent event(container, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

} // namespace pt::Accessibility
