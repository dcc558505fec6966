/*
 * Implements a button whose state is worked out from enabled, highlighted and selected, and whose
 * per-state values fall back to the normal state's. Value setters call refresh() or update(), and
 * refresh() pushes the current title and colour into the child label and lays it out beside the
 * icon. Mouse presses drive the highlight and the long-press timer. The release then ends in
 * exactly one of three signals: longPressEnded, tapped or releasedOutside.
 */
#include "Platform/UI/Button.h"

#include "Platform/UI/Accessibility/Accessibility.h"

#include <QMouseEvent>
#include <QPainter>

namespace pt {

Button::Button(const QString &title, QWidget *parent)
    : View(parent), m_titleLabel(new Label(QString(), this))
{
    // Clicks pass through the label to the button.
    m_titleLabel->setUserInteractionEnabled(false);
    m_titleLabel->setTextAlignment(Qt::AlignCenter);
    m_titleLabel->setTextColor(Qt::white);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    m_longPressTimer.setSingleShot(true);
    connect(&m_longPressTimer, &QTimer::timeout, this, [this] {
        // Dragging out of the button clears the highlight, so a press that left the button never
        // becomes a long press.
        if (!m_highlighted)
            return;
        m_longPressed = true;
        Q_EMIT longPressBegan();
    });
    // refresh() runs below in any case, so an empty title needs no entry.
    if (!title.isEmpty())
        setTitle(title);
    refresh();
}

template <typename T>
T Button::valueFor(const QHash<ControlState, T> &values, ControlState state) const
{
    const auto it = values.constFind(state);
    if (it != values.constEnd())
        return *it;
    // With no normal value either, the result is default-constructed: an empty title, an invalid
    // colour or a null image.
    return values.value(ControlState::Normal);
}

QString Button::title(ControlState state) const
{
    return valueFor(m_titles, state);
}

void Button::setTitle(const QString &title, ControlState state)
{
    m_titles.insert(state, title);
    refresh();
}

QColor Button::titleColor(ControlState state) const
{
    return valueFor(m_titleColors, state);
}

void Button::setTitleColor(const QColor &color, ControlState state)
{
    m_titleColors.insert(state, color);
    refresh();
}

QImage Button::backgroundImage(ControlState state) const
{
    return valueFor(m_backgroundImages, state);
}

void Button::setBackgroundImage(const QImage &image, ControlState state)
{
    m_backgroundImages.insert(state, image);
    // Background values change neither the label nor the layout, so a repaint is enough.
    update();
}

QColor Button::backgroundColor(ControlState state) const
{
    return valueFor(m_backgroundColors, state);
}

void Button::setBackgroundColor(const QColor &color, ControlState state)
{
    m_backgroundColors.insert(state, color);
    update();
}

QImage Button::image(ControlState state) const
{
    return valueFor(m_images, state);
}

void Button::setImage(const QImage &image, ControlState state)
{
    m_images.insert(state, image);
    refresh();
}

void Button::setTitleFont(const QFont &font)
{
    m_titleLabel->setFont(font);
    layoutSubviews();
}

void Button::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    refresh();
    QAccessible::State changed;
    changed.selected = true;
    Accessibility::notifyStateChanged(this, changed);
}

ControlState Button::state() const
{
    // Disabled outranks highlighted, which outranks selected: a disabled, selected button reports
    // Disabled.
    if (!isEnabled())
        return ControlState::Disabled;
    if (m_highlighted)
        return ControlState::Highlighted;
    if (m_selected)
        return ControlState::Selected;
    return ControlState::Normal;
}

void Button::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    refresh();
    Q_EMIT highlightedChanged(highlighted);
}

void Button::refresh()
{
    const ControlState current = state();
    const QString shown = title(current);
    // The text is set only when it differs, so screen readers hear no name change that did not
    // happen.
    if (shown != m_titleLabel->text()) {
        m_titleLabel->setText(shown);
        Accessibility::notifyNameChanged(this);
    }
    // A colour set for the state wins; without one the label keeps the colour it has.
    const QColor color = titleColor(current);
    if (color.isValid())
        m_titleLabel->setTextColor(color);
    layoutSubviews();
    update();
}

void Button::layoutSubviews()
{
    const QImage icon = image(state());
    const qreal iconWidth = icon.isNull() ? 0 : icon.deviceIndependentSize().width();
    // The label starts right after the icon. With a width of 100 and a 24-point icon, the label
    // spans x 24 to 100. The width is clamped at 0 when the icon is wider than the button.
    m_titleLabel->setFrame(QRectF(iconWidth, 0, std::max<qreal>(0, width() - iconWidth), height()));
}

void Button::paintEvent(QPaintEvent *event)
{
    View::paintEvent(event);
    QPainter painter(this);
    const ControlState current = state();
    const QColor fill = backgroundColor(current);
    if (fill.isValid())
        painter.fillRect(rect(), fill);
    const QImage background = backgroundImage(current);
    if (!background.isNull())
        painter.drawImage(QRectF(rect()), background);
    const QImage icon = image(current);
    if (!icon.isNull()) {
        // Only an image borrowed from the normal state is dimmed; an image set for this state is
        // drawn as it is.
        if ((current == ControlState::Highlighted && m_adjustsWhenHighlighted &&
             !m_images.contains(current)) ||
            (current == ControlState::Disabled && m_adjustsWhenDisabled &&
             !m_images.contains(current)))
            painter.setOpacity(0.5);
        const QSizeF size = icon.deviceIndependentSize();
        // With no title the icon is centred: a width of 100 and a 24-point icon give x = 38.
        const qreal x = m_titleLabel->text().isEmpty() ? (width() - size.width()) / 2 : 0;
        painter.drawImage(QRectF(QPointF(x, (height() - size.height()) / 2), size), icon);
    }
}

void Button::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // This clears any long press left over from an earlier press.
    m_longPressed = false;
    setHighlighted(true);
    Q_EMIT pressed();
    if (m_longPressMs > 0)
        m_longPressTimer.start(m_longPressMs);
}

void Button::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        setHighlighted(rect().contains(event->position().toPoint()));
}

void Button::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The timer is stopped first so that it cannot fire after the release.
    m_longPressTimer.stop();
    // Measured before the highlight is cleared.
    const bool inside = rect().contains(event->position().toPoint());
    setHighlighted(false);
    if (m_longPressed) {
        m_longPressed = false;
        Q_EMIT longPressEnded();
        return;
    }
    if (inside)
        Q_EMIT tapped();
    else
        Q_EMIT releasedOutside();
}

void Button::changeEvent(QEvent *event)
{
    View::changeEvent(event);
    // Re-applies the title and colour because enabling changes the current state.
    if (event->type() == QEvent::EnabledChange)
        refresh();
}

void Button::tap()
{
    // It neither highlights the button nor starts a long press.
    if (!isEnabled())
        return;
    Q_EMIT pressed();
    Q_EMIT tapped();
}

} // namespace pt
