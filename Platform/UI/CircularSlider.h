#pragma once

#include "Platform/UI/View.h"

namespace pt {

// A slider bent into a ring: the value runs clockwise from the top. The unfilled part of the
// ring is drawn in one colour, the part up to the value in another, with a round handle at
// the value. Like a touch control it reports touch down, each change of its value a drag (or
// an assistive technology) makes, and where the touch was lifted; a value the program sets is
// not reported. Accessible as a slider.
class CircularSlider : public View
{
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue)

public:
    enum class HandleType {
        LineWidth, // a dot as thick as the ring
        BigCircle, // a filled circle 5 points wider than the ring
    };

    explicit CircularSlider(QWidget *parent = nullptr);
    ~CircularSlider() override;

    double value() const { return m_value; }
    // Clamped to [minimum, maximum]; not reported as valueChanged (only touches are).
    void setValue(double value);
    double minimumValue() const { return m_minimum; }
    void setMinimumValue(double minimum);
    double maximumValue() const { return m_maximum; }
    void setMaximumValue(double maximum);

    qreal lineWidth() const { return m_lineWidth; }
    void setLineWidth(qreal width);
    HandleType handleType() const { return m_handleType; }
    void setHandleType(HandleType type);
    QColor filledColor() const { return m_filledColor; }
    void setFilledColor(const QColor &color);
    QColor unfilledColor() const { return m_unfilledColor; }
    void setUnfilledColor(const QColor &color);
    QColor handleColor() const { return m_handleColor; }
    void setHandleColor(const QColor &color);

    qreal handleDiameter() const;
    // The ring's centre line, in the slider's own coordinates.
    QPointF ringCenter() const;
    qreal ringRadius() const;
    // Where the handle stands for a value, and the value a point on (or near) the ring means.
    QPointF pointForValue(double value) const;
    double valueForPoint(const QPointF &point) const;

    // What an assistive technology's increase and decrease do: a whole touch that moves the
    // value by one step (a twentieth of the range).
    void accessibilityIncrement();
    void accessibilityDecrement();
    void accessibilitySetValue(double value);
    double accessibilityStep() const;

Q_SIGNALS:
    void touchDown();
    void valueChanged(double value);
    void touchUpInside();
    void touchUpOutside();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void dragTo(const QPointF &point);
    // A value from a touch: set, then reported when it changed.
    void touchValue(double value);

    double m_value = 0;
    double m_minimum = 0;
    double m_maximum = 1;
    qreal m_lineWidth = 5;
    HandleType m_handleType = HandleType::LineWidth;
    QColor m_filledColor{Qt::red};
    QColor m_unfilledColor{Qt::black};
    QColor m_handleColor{Qt::red};
    bool m_tracking = false;
};

} // namespace pt
