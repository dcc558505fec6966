/*
 * A QWidget base that keeps a fractional frame beside the whole-pixel geometry it applies, paints
 * its own background, rounded corners and border, and fades through an opacity effect that exists
 * only while alpha is below one. The frame and alpha setters first offer each change to
 * Animation::captureChange. Layout always runs through runLayout: on every resize, on
 * layoutIfNeeded, or once on the next event-loop turn after setNeedsLayout, calling layoutSubviews
 * and then emitting didLayoutSubviews. Rounded clipping is a widget mask rebuilt on resize and on
 * radius or clipping changes.
 */
#include "Platform/UI/View.h"

#include "Platform/UI/Accessibility/Accessibility.h"
#include "Platform/UI/Animation.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <cmath>

namespace pt {

namespace {
// Q_COREAPP_STARTUP_FUNCTION takes a plain function, so this wraps the install call; it runs when
// the QCoreApplication is constructed.
void installAccessibility()
{
    Accessibility::install();
}
} // namespace

// Every control derives from View, so the factory is there before any control asks for it.
Q_COREAPP_STARTUP_FUNCTION(installAccessibility)

View::View(QWidget *parent) : QWidget(parent)
{
    // Qt does not fill the background before painting, so only what paintBackground draws appears
    // and the parent shows elsewhere.
    setAttribute(Qt::WA_NoSystemBackground);
}

View::~View() = default;

QRectF View::frame() const
{
    // Somebody else (a layout, a parent) may have moved the widget since setFrame().
    if (geometry() == m_appliedGeometry)
        return m_frame;
    return QRectF(geometry());
}

void View::setFrame(const QRectF &frame)
{
    // When captureChange takes the change, the setter applies nothing here and leaves it to the
    // animation.
    if (Animation::captureChange(this, "frame", this->frame(), frame))
        return;
    m_frame = frame;
    // Each component is rounded on its own, so x and width can each gain half a pixel; the applied
    // rectangle is kept to recognise later outside moves.
    m_appliedGeometry =
        QRect(qRound(frame.x()), qRound(frame.y()), qRound(frame.width()), qRound(frame.height()));
    setGeometry(m_appliedGeometry);
}

void View::setAlpha(qreal alpha)
{
    // Clamped before capture, so an animation never sees an alpha outside 0 to 1.
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (Animation::captureChange(this, "alpha", m_alpha, alpha))
        return;
    m_alpha = alpha;
    if (alpha >= 1.0) {
        // Fully opaque views drop the effect; m_opacity is a QPointer, so it clears when the
        // effect is deleted and a later fade makes a new one.
        if (m_opacity)
            setGraphicsEffect(nullptr); // deletes the effect
        return;
    }
    if (!m_opacity) {
        m_opacity = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(m_opacity);
    }
    m_opacity->setOpacity(alpha);
}

void View::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

void View::setCornerRadius(qreal radius)
{
    // Negative radii count as 0, which also turns the mask off.
    m_cornerRadius = std::max<qreal>(0, radius);
    applyClipMask();
    update();
}

void View::setBorderWidth(qreal width)
{
    m_borderWidth = std::max<qreal>(0, width);
    update();
}

void View::setBorderColor(const QColor &color)
{
    m_borderColor = color;
    update();
}

void View::setClipsToBounds(bool clips)
{
    m_clipsToBounds = clips;
    applyClipMask();
}

void View::setTintColor(const QColor &color)
{
    m_tintColor = color;
    // The hook runs on every call, even when the colour is unchanged.
    tintColorDidChange();
    update();
}

QWidget *View::viewWithTag(int tag)
{
    if (m_tag == tag)
        return this;
    // All descendants are searched, not only direct children, and plain widgets are matched
    // through their tag property.
    const auto children = findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (tagOf(child) == tag)
            return child;
    }
    return nullptr;
}

int View::tagOf(const QWidget *widget)
{
    if (const auto *view = qobject_cast<const View *>(widget))
        return view->tag();
    // Widgets that are not Views use the dynamic property tag, which reads as 0 when absent; a
    // null widget is also 0.
    return widget ? widget->property("tag").toInt() : 0;
}

bool View::isUserInteractionEnabled() const
{
    return !testAttribute(Qt::WA_TransparentForMouseEvents);
}

void View::setUserInteractionEnabled(bool enabled)
{
    // A view without interaction lets mouse events pass to the widgets beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

void View::addSubview(QWidget *child)
{
    if (!child)
        return;
    // Reparenting hides a widget in Qt, so the child is shown again after being raised above its
    // new siblings.
    child->setParent(this);
    child->raise();
    child->show();
}

void View::insertSubviewAtBack(QWidget *child)
{
    if (!child)
        return;
    child->setParent(this);
    // Lowered below every sibling, then shown again for the same reason as in addSubview.
    child->lower();
    child->show();
}

void View::setNeedsLayout()
{
    // Repeated requests before the next event-loop turn queue a single layout.
    if (m_layoutPending)
        return;
    m_layoutPending = true;
    // The timer is bound to this view, so it is dropped if the view is destroyed; the flag is
    // checked again because a resize or layoutIfNeeded in between already ran the layout and
    // cleared it.
    QTimer::singleShot(0, this, [this] {
        if (m_layoutPending)
            runLayout();
    });
}

void View::layoutIfNeeded()
{
    runLayout();
}

void View::runLayout()
{
    // Cleared first so a setNeedsLayout from inside layoutSubviews queues a fresh pass.
    m_layoutPending = false;
    layoutSubviews();
    Q_EMIT didLayoutSubviews();
}

QSizeF View::sizeThatFits(const QSizeF &) const
{
    // By default a view fits its current size, so sizeToFit changes nothing unless a subclass
    // overrides this.
    return frame().size();
}

void View::sizeToFit()
{
    const QRectF current = frame();
    // Through setFrame, so inside an animation block the size change is animated too.
    setFrame(QRectF(current.topLeft(), sizeThatFits(current.size())));
}

void View::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The mask is rebuilt before layout because it follows the new rect().
    applyClipMask();
    runLayout();
}

void View::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBackground(painter);
}

void View::paintBackground(QPainter &painter) const
{
    const QRectF rect = QRectF(this->rect());
    const bool hasFill = m_backgroundColor.isValid() && m_backgroundColor.alpha() > 0;
    const bool hasBorder = m_borderWidth > 0 && m_borderColor.isValid();
    // A missing or fully transparent fill with no border leaves the whole widget unpainted.
    if (!hasFill && !hasBorder)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, m_cornerRadius > 0);
    // The pen is centred on the outline, so the shape is inset by half the border to keep it
    // inside; example: width 2 on 100×40 draws at (1, 1, 98, 38).
    const qreal inset = hasBorder ? m_borderWidth / 2 : 0;
    const QRectF shape = rect.adjusted(inset, inset, -inset, -inset);
    painter.setPen(hasBorder ? QPen(m_borderColor, m_borderWidth) : QPen(Qt::NoPen));
    painter.setBrush(hasFill ? QBrush(m_backgroundColor) : QBrush(Qt::NoBrush));
    if (m_cornerRadius > 0)
        painter.drawRoundedRect(shape, m_cornerRadius, m_cornerRadius);
    else
        painter.drawRect(shape);
    painter.restore();
}

void View::applyClipMask()
{
    // Widgets always clip their children to their rectangle; only rounded corners need a
    // mask, and only when the view clips.
    if (!m_clipsToBounds || m_cornerRadius <= 0) {
        // Cleared only when a mask exists, so repeated calls without corners do nothing.
        if (!mask().isEmpty())
            clearMask();
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    // The path becomes a polygon and then a region, so the clipped corner edge is stepped, not
    // antialiased.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

} // namespace pt
