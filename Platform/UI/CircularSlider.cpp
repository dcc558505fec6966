/*
 * Implements a ring-shaped slider widget. setValue clamps the value and repaints, while touchValue
 * wraps it so that valueChanged is emitted only for changes made by drags or assistive actions.
 * ringCenter, ringRadius and handleDiameter feed pointForValue, valueForPoint and paintEvent, so
 * drawing and hit-testing use the same geometry. A press starts a drag and sets m_tracking, moves
 * keep dragging, and the release emits touchUpInside or touchUpOutside. An accessibility factory,
 * installed once, exposes the widget as a slider whose value changes and increase/decrease actions
 * go through the same touch path.
 */
#include "Platform/UI/CircularSlider.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <mutex>

namespace pt {

namespace {

// Role slider, the value with its range, and increase/decrease, as a native slider offers.
class CircularSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit CircularSliderAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Slider)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Only the value interface is answered here; every other interface type falls back to the
        // widget's base implementation.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return slider()->value(); }
    void setCurrentValue(const QVariant &value) override
    {
        // An assistive technology's value is reported as a whole touch (touchDown, valueChanged
        // when it changed, touchUpInside), not as a silent program set.
        slider()->accessibilitySetValue(value.toDouble());
    }
    QVariant maximumValue() const override { return slider()->maximumValue(); }
    QVariant minimumValue() const override { return slider()->minimumValue(); }
    QVariant minimumStepSize() const override { return slider()->accessibilityStep(); }

    QStringList actionNames() const override
    {
        return {increaseAction(), decreaseAction(), setFocusAction()};
    }
    void doAction(const QString &actionName) override
    {
        if (actionName == increaseAction())
            slider()->accessibilityIncrement();
        else if (actionName == decreaseAction())
            slider()->accessibilityDecrement();
        else
            QAccessibleWidget::doAction(actionName);
    }

private:
    // The static_cast holds because accessibleFactory creates this interface only for objects
    // whose class name is pt::CircularSlider.
    CircularSlider *slider() const { return static_cast<CircularSlider *>(widget()); }
};

QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    // Any other class gets nullptr, so Qt's other factories can answer for it.
    if (className == QLatin1String("pt::CircularSlider") && object && object->isWidgetType())
        return new CircularSliderAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

CircularSlider::CircularSlider(QWidget *parent) : View(parent)
{
    static std::once_flag factoryInstalled;
    // call_once installs the factory a single time, however many sliders are constructed.
    std::call_once(factoryInstalled, [] { QAccessible::installFactory(accessibleFactory); });
    setFocusPolicy(Qt::TabFocus);
}

CircularSlider::~CircularSlider() = default;

void CircularSlider::setValue(double value)
{
    // A NaN or infinite value is dropped, and the current value stays.
    if (!std::isfinite(value))
        return;
    // The upper bound is max(minimum, maximum) because std::clamp needs low <= high; with minimum
    // 5 and maximum 2, every value clamps to 5.
    const double clamped = std::clamp(value, m_minimum, std::max(m_minimum, m_maximum));
    // An unchanged value returns early: no repaint, no accessibility event, and touchValue sees no
    // change.
    if (clamped == m_value)
        return;
    m_value = clamped;
    update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, m_value);
        QAccessible::updateAccessibility(&event);
    }
}

void CircularSlider::touchValue(double value)
{
    const double before = m_value;
    setValue(value);
    // The comparison is against the value before setValue, so an input that is clamped back to the
    // same value, or that is not finite, emits nothing.
    if (m_value != before)
        Q_EMIT valueChanged(m_value);
}

void CircularSlider::setMinimumValue(double minimum)
{
    m_minimum = minimum;
    // The value is only pulled up when it lies below the new minimum; the repaint is still needed
    // because the filled arc depends on the range.
    if (m_value < m_minimum)
        setValue(m_minimum);
    update();
}

void CircularSlider::setMaximumValue(double maximum)
{
    m_maximum = maximum;
    // The value is only pulled down when it lies above the new maximum; the repaint follows for
    // the same reason.
    if (m_value > m_maximum)
        setValue(m_maximum);
    update();
}

void CircularSlider::setLineWidth(qreal width)
{
    m_lineWidth = width;
    update();
}

void CircularSlider::setHandleType(HandleType type)
{
    m_handleType = type;
    update();
}

void CircularSlider::setFilledColor(const QColor &color)
{
    m_filledColor = color;
    update();
}

void CircularSlider::setUnfilledColor(const QColor &color)
{
    m_unfilledColor = color;
    update();
}

void CircularSlider::setHandleColor(const QColor &color)
{
    m_handleColor = color;
    update();
}

qreal CircularSlider::handleDiameter() const
{
    // With BigCircle a line width of 5 gives a handle diameter of 10.
    return m_handleType == HandleType::BigCircle ? m_lineWidth + 5 : m_lineWidth;
}

QPointF CircularSlider::ringCenter() const
{
    return bounds().center();
}

qreal CircularSlider::ringRadius() const
{
    const QSizeF size = bounds().size();
    // The radius is half the shorter side less half the handle, so the handle stays inside the
    // bounds at every angle; a 100×80 widget with a 10 handle gives 40 − 5 = 35. It is never
    // negative.
    return std::max<qreal>(0, std::min(size.width(), size.height()) / 2 - handleDiameter() / 2);
}

QPointF CircularSlider::pointForValue(double value) const
{
    const double range = m_maximum - m_minimum;
    // An empty or inverted range puts the handle at the top (fraction 0).
    const double fraction = range > 0 ? std::clamp((value - m_minimum) / range, 0.0, 1.0) : 0.0;
    const double angle = fraction * 2 * M_PI; // clockwise from the top
    // sin for x and −cos for y put angle 0 at the top and run clockwise with Qt's downward y axis;
    // a quarter of the range lands at the right-hand side.
    return ringCenter() + ringRadius() * QPointF(std::sin(angle), -std::cos(angle));
}

double CircularSlider::valueForPoint(const QPointF &point) const
{
    const QPointF offset = point - ringCenter();
    // atan2(x, −y) measures clockwise from the top, as pointForValue does. A point straight left
    // of the centre gives −π/2, which is wrapped to 3π/2, three quarters of the range.
    double angle = std::atan2(offset.x(), -offset.y());
    if (angle < 0)
        angle += 2 * M_PI;
    const double range = std::max(0.0, m_maximum - m_minimum);
    return m_minimum + angle / (2 * M_PI) * range;
}

void CircularSlider::dragTo(const QPointF &point)
{
    // With range 0–1, value 0.95 and a pointer crossing the top to 0.02, the difference 0.93 is
    // over 0.5, and because 0.95 is above the middle the target becomes 1.
    const double range = m_maximum - m_minimum;
    // m_tracking is still false during the press itself, so the first point jumps straight to
    // where the press landed; only later moves are held at an end.
    double target = valueForPoint(point);
    // A drag across the top stops at the end it reached instead of jumping to the other one.
    if (range > 0 && m_tracking && std::abs(target - m_value) > range / 2)
        target = m_value > m_minimum + range / 2 ? m_maximum : m_minimum;
    touchValue(target);
}

double CircularSlider::accessibilityStep() const
{
    // The step is a twentieth of the range (0.05 for 0–1), and 0 for an empty or inverted range,
    // in which case an increment changes nothing.
    return std::max(0.0, m_maximum - m_minimum) / 20;
}

void CircularSlider::accessibilitySetValue(double value)
{
    // touchDown and touchUpInside are emitted even when the value does not change.
    Q_EMIT touchDown();
    touchValue(value);
    Q_EMIT touchUpInside();
}

void CircularSlider::accessibilityIncrement()
{
    // A step past the maximum is clamped by setValue, so repeated increments stop at the end
    // instead of wrapping.
    accessibilitySetValue(m_value + accessibilityStep());
}

void CircularSlider::accessibilityDecrement()
{
    accessibilitySetValue(m_value - accessibilityStep());
}

void CircularSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBackground(painter);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = ringRadius();
    const QPointF center = ringCenter();
    // The pen is centred on this circle, which is why ringRadius keeps half the handle's width
    // free.
    const QRectF ring(center - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius));

    painter.setPen(QPen(m_unfilledColor, m_lineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(ring);

    const double range = m_maximum - m_minimum;
    // An empty or inverted range draws no filled arc.
    const double fraction = range > 0 ? (m_value - m_minimum) / range : 0.0;
    if (fraction > 0) {
        // FlatCap ends the arc exactly at the value's angle.
        painter.setPen(QPen(m_filledColor, m_lineWidth, Qt::SolidLine, Qt::FlatCap));
        // From the top (90 degrees), clockwise (negative), in sixteenths of a degree.
        painter.drawArc(ring, 90 * 16, -qRound(fraction * 360 * 16));
    }

    const qreal handle = handleDiameter();
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_handleColor);
    // The handle is drawn last, so it sits on top of both arcs.
    painter.drawEllipse(pointForValue(m_value), handle / 2, handle / 2);
}

void CircularSlider::mousePressEvent(QMouseEvent *event)
{
    // Other buttons and a disabled slider start no touch.
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    Q_EMIT touchDown();
    dragTo(event->position());
    // Tracking is set only after the first dragTo, so the press position is never held back by the
    // wrap guard.
    m_tracking = true;
}

void CircularSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (m_tracking)
        dragTo(event->position());
}

void CircularSlider::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_tracking)
        return;
    m_tracking = false;
    // Inside means within the widget's whole rectangle, not on the ring.
    if (rect().contains(event->position().toPoint()))
        Q_EMIT touchUpInside();
    else
        Q_EMIT touchUpOutside();
}

} // namespace pt
