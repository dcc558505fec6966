/*
 * Gives the UI layer's leaf controls (buttons, labels, switches, activity and progress indicators,
 * images) interfaces that hide their internal child widgets and report role, name, state and
 * actions straight from the control. LeafControl supplies the empty child list, a Labelled
 * relation to the caption set through Accessibility::setCaption, and the operable checks that gate
 * the press and toggle actions. interfaceFor picks the interface by exact class name and returns
 * nullptr for any other name. Most names go through Accessibility::controlName, so a screen's
 * label or caption comes before shown content.
 */
#include "Platform/UI/Accessibility/AccessibleControls.h"

#include "Platform/UI/Accessibility/Accessibility.h"
#include "Platform/UI/Accessibility/AccessibleContainer.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Indicators.h"
#include "Platform/UI/Label.h"

#include <QAccessibleWidget>

namespace pt::AccessibleControls {

namespace {

// A control whose parts are drawn by itself: whatever child widgets it has (a button's title
// label) are not separate objects to a screen reader.
class LeafControl : public QAccessibleWidget
{
public:
    using QAccessibleWidget::QAccessibleWidget;

    // Internal child widgets are hidden; ButtonInterface reopens the child list only for views a
    // screen added.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        // The caption is added to what Qt reports only when the query asks for Labelled relations;
        // a control with no caption, or whose caption has no interface, gets the base list
        // unchanged.
        auto result = QAccessibleWidget::relations(match);
        if (match & QAccessible::Labelled) {
            if (QWidget *label = Accessibility::caption(widget())) {
                if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(label))
                    result.append({iface, QAccessible::Labelled});
            }
        }
        return result;
    }

protected:
    // Whether the member could touch it now: shown, enabled and taking touches.
    bool isOperable() const
    {
        // A widget that is not a View has no touch switch, so only visibility and enablement count
        // for it.
        const auto *view = qobject_cast<const View *>(widget());
        return widget()->isVisible() && widget()->isEnabled() &&
               (!view || view->isUserInteractionEnabled());
    }
    // Unlike isOperable, this leaves visibility to the base state. A View that ignores touches
    // reads as disabled, and every control using it stays focusable so a screen reader can land on
    // it.
    QAccessible::State operableState() const
    {
        QAccessible::State state = QAccessibleWidget::state();
        const auto *view = qobject_cast<const View *>(widget());
        if (view && !view->isUserInteractionEnabled())
            state.disabled = true;
        state.focusable = true;
        return state;
    }
};

class ButtonInterface : public LeafControl
{
public:
    explicit ButtonInterface(Button *button) : LeafControl(button, QAccessible::PushButton) {}

    // The button draws its own title; views of meaning a screen put inside it (the progress of
    // what the button started) are its children.
    int childCount() const override { return int(addedViews().size()); }
    QAccessibleInterface *child(int index) const override
    {
        return interfaceAmong(addedViews(), index);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return indexAmong(addedViews(), child);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return Accessibility::controlName(button(), button()->currentTitle());
        return LeafControl::text(kind);
    }
    QAccessible::State state() const override
    {
        // Selected follows the button's selected state and pressed follows its highlight, so a
        // press in progress reads as pressed.
        QAccessible::State state = operableState();
        state.selected = button()->isSelected();
        state.pressed = button()->isHighlighted();
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override
    {
        // Taps through the button's own tap path, and only while it is visible, enabled and taking
        // touches.
        if (action == pressAction() && isOperable())
            button()->tap();
    }

private:
    Button *button() const { return static_cast<Button *>(widget()); }
    // Looks at direct children only, skipping the title label, windows and unnamed images. Each
    // remaining child is asked for its interface and kept if its role is not Client, or if it is a
    // Client that has children of its own.
    QList<QWidget *> addedViews() const
    {
        QList<QWidget *> views;
        const auto children = button()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (QWidget *child : children) {
            if (child == button()->titleLabel() || child->isWindow() || isDecoration(child))
                continue;
            // A plain view that only draws (a play button's disc) is part of the picture.
            const QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(child);
            if (iface && (iface->role() != QAccessible::Client || iface->childCount() > 0))
                views.append(child);
        }
        return views;
    }
};

class LabelInterface : public LeafControl
{
public:
    explicit LabelInterface(Label *label) : LeafControl(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override
    {
        // The label's text is its name unless the screen labelled or captioned it; labels offer no
        // actions.
        if (kind == QAccessible::Name)
            return Accessibility::controlName(widget(), static_cast<Label *>(widget())->text());
        return LeafControl::text(kind);
    }
    QStringList actionNames() const override { return {}; }
};

// The name of the list row a control sits in, or nothing.
QString enclosingRowName(const QWidget *control)
{
    // Starts at the parent and stops at the first ancestor whose interface is a list item, so a
    // switch nested in several views still finds its row; outside any row the result is empty.
    for (QWidget *ancestor = control->parentWidget(); ancestor;
         ancestor = ancestor->parentWidget()) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(ancestor);
        if (iface && iface->role() == QAccessible::ListItem)
            return iface->text(QAccessible::Name);
    }
    return {};
}

// Without a label or caption of its own, a switch in a list row is named by the row, which
// says what it switches.
class SwitchInterface : public LeafControl
{
public:
    explicit SwitchInterface(Switch *control) : LeafControl(control, QAccessible::CheckBox) {}

    QString text(QAccessible::Text kind) const override
    {
        // The row's name serves only as shown text, so the switch's own label or caption still
        // comes first.
        if (kind == QAccessible::Name)
            return Accessibility::controlName(widget(), enclosingRowName(widget()));
        return LeafControl::text(kind);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = operableState();
        state.checkable = true;
        // Always checkable, and checked while the switch is on.
        state.checked = control()->isOn();
        return state;
    }
    QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString &action) override
    {
        // Toggles only while the switch is visible, enabled and taking touches.
        if (action == toggleAction() && isOperable())
            control()->toggle();
    }

private:
    Switch *control() const { return static_cast<Switch *>(widget()); }
};

// Work in progress without a measure: busy while it spins.
class ActivityInterface : public LeafControl
{
public:
    explicit ActivityInterface(ActivityIndicator *indicator)
        : LeafControl(indicator, QAccessible::Animation)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        // Passes no shown text, so only a label or caption names the indicator.
        if (kind == QAccessible::Name)
            return Accessibility::controlName(widget(), QString());
        return LeafControl::text(kind);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Uses the base state rather than operableState: the indicator is neither focusable nor
        // disabled by touch settings, and is busy only while it animates.
        state.busy = static_cast<ActivityIndicator *>(widget())->isAnimating();
        return state;
    }
    QStringList actionNames() const override { return {}; }
};

// A fraction from 0 to 1 done.
class ProgressInterface : public LeafControl, public QAccessibleValueInterface
{
public:
    explicit ProgressInterface(ProgressView *progress)
        : LeafControl(progress, QAccessible::ProgressBar)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return Accessibility::controlName(widget(), QString());
        // Read as a whole percentage: progress 0.456 gives 45.6, rounded to 46%, and 1.0 gives
        // 100%.
        if (kind == QAccessible::Value)
            return QStringLiteral("%1%").arg(qRound(progress()->progress() * 100));
        return LeafControl::text(kind);
    }
    QStringList actionNames() const override { return {}; }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Exposes the value interface only for ValueInterface; every other type goes to the base
        // class.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return LeafControl::interface_cast(type);
    }

    // The same fraction as the text value, inside the 0 to 1 range given by minimumValue and
    // maximumValue.
    QVariant currentValue() const override { return double(progress()->progress()); }
    void setCurrentValue(const QVariant &) override {} // shows progress; the member sets none
    QVariant maximumValue() const override { return 1.0; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 0.0; }

private:
    ProgressView *progress() const { return static_cast<ProgressView *>(widget()); }
};

// An image is an object of its own only when a screen said what it means; otherwise it is
// decoration, which containers leave out.
class ImageInterface : public LeafControl
{
public:
    explicit ImageInterface(ImageView *image) : LeafControl(image, QAccessible::Graphic) {}

    QAccessible::Role role() const override
    {
        // The role follows the accessible name at each query: an unnamed image reads as a plain
        // Client, the role that buttons treat as mere drawing, and a named one as Graphic.
        return widget()->accessibleName().isEmpty() ? QAccessible::Client : QAccessible::Graphic;
    }
    QStringList actionNames() const override { return {}; }
};

} // namespace

QAccessibleInterface *interfaceFor(const QString &className, QWidget *widget)
{
    // Names are matched exactly, namespace included, and the static casts rely on className naming
    // the widget's real class; any other name gives nullptr.
    if (className == QLatin1String("pt::Button"))
        return new ButtonInterface(static_cast<Button *>(widget));
    if (className == QLatin1String("pt::Label"))
        return new LabelInterface(static_cast<Label *>(widget));
    if (className == QLatin1String("pt::Switch"))
        return new SwitchInterface(static_cast<Switch *>(widget));
    if (className == QLatin1String("pt::ActivityIndicator"))
        return new ActivityInterface(static_cast<ActivityIndicator *>(widget));
    if (className == QLatin1String("pt::ProgressView"))
        return new ProgressInterface(static_cast<ProgressView *>(widget));
    if (className == QLatin1String("pt::ImageView"))
        return new ImageInterface(static_cast<ImageView *>(widget));
    return nullptr;
}

} // namespace pt::AccessibleControls
