#pragma once

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class QGraphicsOpacityEffect;

namespace pt {

// The base of every view: a widget with the properties the style engine and the screens
// set (frame in points, alpha, background, corner radius, border, clipping, tag).
// Setters of frame and alpha inside Animation::animate() are animated.
class View : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QRectF frame READ frame WRITE setFrame)
    Q_PROPERTY(qreal alpha READ alpha WRITE setAlpha)

public:
    explicit View(QWidget *parent = nullptr);
    ~View() override;

    // The frame in the parent's coordinates; fractional values are kept as given so that
    // layouts can be asserted exactly, while the widget itself sits on whole pixels.
    QRectF frame() const;
    void setFrame(const QRectF &frame);
    QRectF bounds() const { return QRectF(QPointF(0, 0), frame().size()); }

    qreal alpha() const { return m_alpha; }
    void setAlpha(qreal alpha);

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    qreal borderWidth() const { return m_borderWidth; }
    void setBorderWidth(qreal width);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color);
    bool clipsToBounds() const { return m_clipsToBounds; }
    void setClipsToBounds(bool clips);
    QColor tintColor() const { return m_tintColor; }
    void setTintColor(const QColor &color);

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // This view or the first descendant view with the tag, depth first.
    QWidget *viewWithTag(int tag);

    bool isUserInteractionEnabled() const;
    void setUserInteractionEnabled(bool enabled);

    // Adds a child view on top of the others.
    void addSubview(QWidget *child);
    void insertSubviewAtBack(QWidget *child);

    // Layout: subclasses place their children in layoutSubviews(); setNeedsLayout() asks
    // for it on the next turn of the event loop, layoutIfNeeded() runs it now.
    void setNeedsLayout();
    void layoutIfNeeded();
    virtual QSizeF sizeThatFits(const QSizeF &size) const;
    void sizeToFit();

    static int tagOf(const QWidget *widget);

Q_SIGNALS:
    void didLayoutSubviews();

protected:
    virtual void layoutSubviews() {}
    virtual void tintColorDidChange() {}
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Background, corners and border, for subclasses that paint on top.
    void paintBackground(QPainter &painter) const;

private:
    void applyClipMask();
    void runLayout();

    QRectF m_frame;
    QRect m_appliedGeometry;
    qreal m_alpha = 1.0;
    QPointer<QGraphicsOpacityEffect> m_opacity;
    QColor m_backgroundColor;
    QColor m_borderColor{Qt::black};
    QColor m_tintColor;
    qreal m_cornerRadius = 0;
    qreal m_borderWidth = 0;
    bool m_clipsToBounds = false;
    bool m_layoutPending = false;
    int m_tag = 0;
};

} // namespace pt
