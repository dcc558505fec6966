/*
 * Implements the navigation bar's button and title widgets. A NavigationBarButton either stands
 * for a BarButtonItem, drawn as its image or else its title, or, with no item, acts as the back
 * indicator, drawn as its image or else a glyph. Size, font and tint are read from the item and
 * the parent bar at each call, so changes show on the next layout or paint. A tap is a left-button
 * press followed by a release inside the button, which then runs activate. The title widget draws
 * its text centred and elided to its width.
 */
#include "Platform/UI/NavigationBarItems.h"

#include "Platform/UI/Accessibility/Accessibility.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/NavigationBar.h"

#include <QMouseEvent>
#include <QPainter>

namespace pt {

namespace {

// Used only when neither the item nor the parent bar has a valid tint.
const QColor kDefaultTint(0x00, 0x7a, 0xff);

QFont defaultItemFont()
{
    QFont font;
    font.setPixelSize(17);
    return font;
}

} // namespace

NavigationBarButton::NavigationBarButton(BarButtonItem *item, QWidget *parent)
    : View(parent), m_item(item)
{
    setCursor(Qt::PointingHandCursor);
}

void NavigationBarButton::setBackIndicator(const QImage &image)
{
    m_backImage = image;
}

bool NavigationBarButton::isItemEnabled() const
{
    // The back indicator has no item and so is always enabled.
    return !m_item || m_item->isEnabled();
}

void NavigationBarButton::activate()
{
    if (m_item)
        m_item->trigger();
    else if (onBackTap)
        onBackTap();
}

QSizeF NavigationBarButton::sizeThatFits(const QSizeF &) const
{
    // Widths have floors of 24 for the back indicator and 22 for an item's image or title; the
    // height is always the bar's.
    if (!m_item)
        return {qMax<qreal>(24, m_backImage.isNull() ? 24
                                                     : m_backImage.deviceIndependentSize().width()),
                NavigationBar::kHeight};
    if (!m_item->image().isNull())
        return {qMax<qreal>(m_item->image().deviceIndependentSize().width(), 22),
                NavigationBar::kHeight};
    const QFontMetricsF metrics(font());
    return {qMax<qreal>(metrics.horizontalAdvance(m_item->title()), 22), NavigationBar::kHeight};
}

QFont NavigationBarButton::font() const
{
    if (m_item) {
        const TextAttributes attributes = m_item->titleTextAttributes(ControlState::Normal);
        if (attributes.font)
            return *attributes.font;
    }
    return defaultItemFont();
}

void NavigationBarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const auto *bar = qobject_cast<const NavigationBar *>(parentWidget());
    // The tint comes from the item, else the parent bar, else the default.
    QColor tint = m_item && m_item->tintColor().isValid()
                      ? m_item->tintColor()
                      : (bar && bar->tintColor().isValid() ? bar->tintColor() : kDefaultTint);
    // Dimming multiplies: an opaque tint on a disabled, pressed button ends at 0.35 × 0.5 = 0.175
    // alpha.
    if (!isItemEnabled())
        tint.setAlphaF(tint.alphaF() * 0.35);
    if (m_pressed)
        tint.setAlphaF(tint.alphaF() * 0.5);
    if (!m_item) {
        paintImageOrGlyph(painter, m_backImage, QStringLiteral("‹"), tint);
        return;
    }
    if (!m_item->image().isNull()) {
        paintImageOrGlyph(painter, m_item->image(), QString(), tint);
        return;
    }
    const TextAttributes attributes = m_item->titleTextAttributes(ControlState::Normal);
    painter.setFont(font());
    // An explicit title colour replaces the tint, so it escapes the disabled and pressed dimming.
    painter.setPen(attributes.color.isValid() ? attributes.color : tint);
    painter.drawText(rect(), Qt::AlignCenter, m_item->title());
}

void NavigationBarButton::mousePressEvent(QMouseEvent *event)
{
    // Any other button's press clears the pressed state, so it cannot trigger a tap.
    m_pressed = event->button() == Qt::LeftButton;
    update();
}

void NavigationBarButton::mouseReleaseEvent(QMouseEvent *event)
{
    // A drag that ends outside cancels the tap while still clearing the pressed look.
    const bool inside = rect().contains(event->position().toPoint());
    const bool wasPressed = m_pressed;
    m_pressed = false;
    update();
    if (wasPressed && inside)
        activate();
}

void NavigationBarButton::paintImageOrGlyph(QPainter &painter, const QImage &image,
                                            const QString &glyph, const QColor &tint)
{
    // Without an image the glyph is drawn at 32 pixels in the tint colour.
    if (image.isNull()) {
        QFont glyphFont;
        glyphFont.setPixelSize(32);
        painter.setFont(glyphFont);
        painter.setPen(tint);
        painter.drawText(rect(), Qt::AlignCenter, glyph);
        return;
    }
    // The image keeps its device-independent size and is centred, not scaled to the button.
    const QSizeF size = image.deviceIndependentSize();
    const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2),
                        size);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
}

void NavigationBarTitle::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    // Accessibility hears of the name only when the text really changes.
    Accessibility::notifyNameChanged(this);
}

void NavigationBarTitle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font);
    painter.setPen(color);
    // Text too wide for the label is cut at the right with an ellipsis.
    const QString elided = QFontMetricsF(font).elidedText(m_text, Qt::ElideRight, width());
    painter.drawText(rect(), Qt::AlignCenter, elided);
}

} // namespace pt
