#include "Platform/UI/AttributedText.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <cmath>

namespace pt {

AttributedText::AttributedText(const QString &text, const QFont &font, const QColor &color)
    : m_text(text), m_font(font), m_color(color)
{
}

AttributedText AttributedText::fromDocument(const QTextDocument &document)
{
    AttributedText result;
    result.m_font = document.defaultFont();
    bool firstBlock = true;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!firstBlock)
            result.m_text.append(QLatin1Char('\n'));
        else
            result.m_alignment = block.blockFormat().alignment();
        firstBlock = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.charFormat().isImageFormat())
                continue;
            QString text = fragment.text();
            text.remove(QChar::ObjectReplacementCharacter);
            text.replace(QChar::LineSeparator, QLatin1Char('\n'));
            text.replace(QChar::Nbsp, QLatin1Char(' '));
            if (text.isEmpty())
                continue;
            const int start = int(result.m_text.size());
            result.m_text.append(text);
            result.m_formats.append({start, int(text.size()), fragment.charFormat()});
        }
    }
    return result;
}

void AttributedText::addFormat(int start, int length, const QTextCharFormat &format)
{
    if (length > 0)
        m_formats.append({start, length, format});
}

QTextCharFormat AttributedText::formatAt(int position) const
{
    QTextCharFormat format;
    format.setFont(m_font);
    format.setForeground(m_color);
    for (const auto &range : m_formats) {
        if (position >= range.start && position < range.start + range.length)
            format.merge(range.format);
    }
    return format;
}

template <typename Visit>
qreal AttributedText::layOut(qreal maxWidth, int maxLines, Visit &&visit) const
{
    const QStringList paragraphs = m_text.split(QLatin1Char('\n'));
    qreal y = 0;
    int lines = 0;
    int offset = 0;
    QTextOption option(m_alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString &paragraph : paragraphs) {
        if (maxLines > 0 && lines >= maxLines)
            break;
        QTextLayout layout(paragraph, m_font);
        layout.setTextOption(option);
        QList<QTextLayout::FormatRange> local;
        for (const auto &range : m_formats) {
            const int start = std::max(range.start, offset);
            const int end = std::min(range.start + range.length, offset + int(paragraph.size()));
            if (end > start)
                local.append({start - offset, end - start, range.format});
        }
        QTextCharFormat base;
        base.setForeground(m_color);
        local.prepend({0, int(paragraph.size()), base});
        layout.setFormats(local);
        layout.beginLayout();
        for (;;) {
            if (maxLines > 0 && lines >= maxLines)
                break;
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(maxWidth > 0 ? maxWidth : 1e7);
            line.setPosition(QPointF(0, y));
            y += line.height();
            ++lines;
        }
        layout.endLayout();
        visit(layout);
        offset += int(paragraph.size()) + 1;
    }
    return y;
}

QSizeF AttributedText::boundingSize(qreal maxWidth, int maxLines) const
{
    if (m_text.isEmpty())
        return {0, 0};
    qreal width = 0;
    const qreal height = layOut(maxWidth, maxLines, [&width](QTextLayout &layout) {
        for (int i = 0; i < layout.lineCount(); ++i)
            width = std::max(width, layout.lineAt(i).naturalTextWidth());
    });
    return {std::ceil(width), std::ceil(height)};
}

void AttributedText::draw(QPainter &painter, const QRectF &rect, int maxLines) const
{
    if (m_text.isEmpty())
        return;
    painter.save();
    painter.setClipRect(rect);
    layOut(rect.width(), maxLines,
           [&](QTextLayout &layout) { layout.draw(&painter, rect.topLeft()); });
    painter.restore();
}

bool operator==(const AttributedText &a, const AttributedText &b)
{
    if (a.m_text != b.m_text || a.m_font != b.m_font || a.m_color != b.m_color ||
        a.m_alignment != b.m_alignment || a.m_formats.size() != b.m_formats.size())
        return false;
    for (qsizetype i = 0; i < a.m_formats.size(); ++i) {
        const auto &x = a.m_formats.at(i);
        const auto &y = b.m_formats.at(i);
        if (x.start != y.start || x.length != y.length || x.format != y.format)
            return false;
    }
    return true;
}

} // namespace pt
