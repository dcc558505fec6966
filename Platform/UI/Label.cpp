#include "Platform/UI/Label.h"

#include "Platform/UI/Accessibility/Accessibility.h"

#include <QPainter>

namespace pt {

namespace {
QFont defaultLabelFont()
{
    QFont font;
    font.setPixelSize(17);
    return font;
}
} // namespace

Label::Label(const QString &text, QWidget *parent)
    : View(parent), m_text(text), m_font(defaultLabelFont())
{
}

QString Label::text() const
{
    return m_hasAttributedText ? m_attributed.text() : m_text;
}

void Label::setText(const QString &text)
{
    m_text = text;
    m_hasAttributedText = false;
    Accessibility::notifyNameChanged(this);
    update();
}

void Label::setFont(const QFont &font)
{
    m_font = font;
    update();
}

void Label::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

void Label::setTextAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void Label::setNumberOfLines(int lines)
{
    m_numberOfLines = std::max(0, lines);
    update();
}

AttributedText Label::attributedText() const
{
    return effectiveText();
}

void Label::setAttributedText(const AttributedText &text)
{
    m_attributed = text;
    m_hasAttributedText = true;
    Accessibility::notifyNameChanged(this);
    update();
}

AttributedText Label::effectiveText() const
{
    if (m_hasAttributedText)
        return m_attributed;
    AttributedText plain(m_text, m_font, m_textColor);
    plain.setAlignment(m_alignment);
    return plain;
}

QSizeF Label::sizeThatFits(const QSizeF &size) const
{
    const qreal maxWidth = m_numberOfLines == 1 ? 0 : size.width();
    return effectiveText().boundingSize(maxWidth, m_numberOfLines);
}

void Label::paintEvent(QPaintEvent *event)
{
    View::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const AttributedText text = effectiveText();
    const qreal textHeight = text.boundingSize(width(), m_numberOfLines).height();
    // Like a phone label, the text block is centred vertically in the label.
    const QRectF area(0, std::max<qreal>(0, (height() - textHeight) / 2), width(),
                      std::min<qreal>(height(), textHeight));
    text.draw(painter, area, m_numberOfLines);
}

} // namespace pt
