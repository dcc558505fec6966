/*
 * Holds text with a base font, colour and alignment plus character-format ranges over the whole
 * string. fromDocument flattens a QTextDocument into it. layOut splits the text at '\n' into
 * paragraphs, maps the ranges into each paragraph's QTextLayout, lays out lines up to a limit and
 * hands each layout to a visitor. boundingSize, linesFitting and draw are visitors over layOut,
 * and draw passes the last line of a cut-off paragraph to drawTruncatedLine for an ellipsis.
 */
#include "Platform/UI/AttributedText.h"

#include <QFontMetricsF>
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
        // Blocks are joined with '\n', so layOut's split yields one paragraph per block; only the
        // first block's alignment is kept.
        if (!firstBlock)
            result.m_text.append(QLatin1Char('\n'));
        else
            result.m_alignment = block.blockFormat().alignment();
        firstBlock = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Image fragments are dropped, and their replacement characters are stripped below.
            if (!fragment.isValid() || fragment.charFormat().isImageFormat())
                continue;
            QString text = fragment.text();
            text.remove(QChar::ObjectReplacementCharacter);
            text.replace(QChar::LineSeparator, QLatin1Char('\n'));
            text.replace(QChar::Nbsp, QLatin1Char(' '));
            if (text.isEmpty())
                continue;
            // Ranges use positions in the flattened text, measured after the replacements.
            const int start = int(result.m_text.size());
            result.m_text.append(text);
            result.m_formats.append({start, int(text.size()), fragment.charFormat()});
        }
    }
    return result;
}

void AttributedText::addFormat(int start, int length, const QTextCharFormat &format)
{
    // Empty or negative ranges are dropped; overlaps are kept, and in formatAt later ranges merge
    // on top of earlier ones.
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
qreal AttributedText::layOut(qreal maxWidth, int maxLines, QTextOption::WrapMode wrap,
                             Visit &&visit) const
{
    const QStringList paragraphs = m_text.split(QLatin1Char('\n'));
    qreal y = 0;
    int lines = 0;
    int offset = 0;
    QTextOption option(m_alignment);
    option.setWrapMode(wrap);
    for (const QString &paragraph : paragraphs) {
        // A maxLines of zero or less means no limit.
        if (maxLines > 0 && lines >= maxLines)
            break;
        QTextLayout layout(paragraph, m_font);
        layout.setTextOption(option);
        QList<QTextLayout::FormatRange> local;
        for (const auto &range : m_formats) {
            // Clips each range to the paragraph and shifts it to paragraph positions: a range at 8
            // of length 4 over a paragraph at offset 10 becomes start 0, length 2.
            const int start = std::max(range.start, offset);
            const int end = std::min(range.start + range.length, offset + int(paragraph.size()));
            if (end > start)
                local.append({start - offset, end - start, range.format});
        }
        QTextCharFormat base;
        base.setForeground(m_color);
        // Prepended, so every specific range overrides the base colour.
        local.prepend({0, int(paragraph.size()), base});
        layout.setFormats(local);
        layout.beginLayout();
        int end = 0; // where the text laid out so far ends in the paragraph
        for (;;) {
            if (maxLines > 0 && lines >= maxLines)
                break;
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // A width of zero or less lays out as practically unbounded.
            line.setLineWidth(maxWidth > 0 ? maxWidth : 1e7);
            line.setPosition(QPointF(0, y));
            y += line.height();
            end = line.textStart() + line.textLength();
            ++lines;
        }
        layout.endLayout();
        // Text is left over when the line limit stopped the layout before the end of the text
        // (trailing white space does not count).
        const bool leftOver = maxLines > 0 && lines >= maxLines &&
                              !m_text.mid(offset + end).trimmed().isEmpty();
        visit(layout, leftOver);
        // The +1 steps over the '\n' between paragraphs.
        offset += int(paragraph.size()) + 1;
    }
    return y;
}

QSizeF AttributedText::boundingSize(qreal maxWidth, int maxLines) const
{
    // Empty text is 0×0 without any layout.
    if (m_text.isEmpty())
        return {0, 0};
    qreal width = 0;
    const qreal height = layOut(maxWidth, maxLines, QTextOption::WrapAtWordBoundaryOrAnywhere,
                                [&width](QTextLayout &layout, bool) {
                                    for (int i = 0; i < layout.lineCount(); ++i)
                                        width = std::max(width,
                                                         layout.lineAt(i).naturalTextWidth());
                                });
    // Rounded up to whole points.
    return {std::ceil(width), std::ceil(height)};
}

int AttributedText::linesFitting(qreal maxWidth, qreal maxHeight) const
{
    int fitting = 0;
    // No line limit: every line is laid out and counted only if it fits.
    layOut(maxWidth, 0, QTextOption::WrapAtWordBoundaryOrAnywhere,
           [&](QTextLayout &layout, bool) {
               for (int i = 0; i < layout.lineCount(); ++i) {
                   const QTextLine line = layout.lineAt(i);
                   // Sizes are rounded up to whole points; half a point is rounding.
                   if (line.y() + line.height() <= maxHeight + 0.5)
                       ++fitting;
               }
           });
    // At least one line is reported even when none fits.
    return std::max(1, fitting);
}

void AttributedText::draw(QPainter &painter, const QRectF &rect, int maxLines,
                          LineBreakMode mode) const
{
    if (m_text.isEmpty())
        return;
    painter.save();
    painter.setClipRect(rect);
    // A clipped single line is not wrapped: it runs on to the edge, where it is cut.
    const bool runOn = mode == LineBreakMode::Clip && maxLines == 1;
    const QPointF origin = rect.topLeft();
    layOut(rect.width(), maxLines,
           runOn ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere,
           [&](QTextLayout &layout, bool leftOver) {
               // Drawn whole unless it is a paragraph with text left over in TruncateTail mode.
               if (!leftOver || mode != LineBreakMode::TruncateTail || layout.lineCount() == 0) {
                   layout.draw(&painter, origin);
                   return;
               }
               const int last = layout.lineCount() - 1;
               for (int i = 0; i < last; ++i)
                   layout.lineAt(i).draw(&painter, origin);
               drawTruncatedLine(painter, layout, layout.lineAt(last), origin, rect.width());
           });
    painter.restore();
}

void AttributedText::drawTruncatedLine(QPainter &painter, const QTextLayout &layout,
                                       const QTextLine &line, const QPointF &origin,
                                       qreal width) const
{
    // The rest of the paragraph on one line, cut where it and the ellipsis fill the width.
    const int start = line.textStart();
    const QString rest = layout.text().mid(start);
    const auto shifted = [&](int length) {
        QList<QTextLayout::FormatRange> ranges;
        for (const auto &range : layout.formats()) {
            const int from = std::max(range.start - start, 0);
            const int to = std::min(range.start + range.length - start, length);
            if (to > from)
                ranges.append({from, to - from, range.format});
        }
        return ranges;
    };
    // The unwrapped rest gives the x positions used to find the cut.
    QTextLayout measure(rest, m_font);
    QTextOption noWrap(m_alignment);
    noWrap.setWrapMode(QTextOption::NoWrap);
    measure.setTextOption(noWrap);
    measure.setFormats(shifted(int(rest.size())));
    measure.beginLayout();
    QTextLine whole = measure.createLine();
    whole.setLineWidth(1e7);
    measure.endLayout();

    const QString ellipsis(QChar(0x2026));
    const auto fontAt = [&](int position) {
        QTextCharFormat merged;
        for (const auto &range : layout.formats()) {
            if (position >= range.start && position < range.start + range.length)
                merged.merge(range.format);
        }
        return merged.font().resolve(m_font);
    };
    int cut = int(rest.size());
    // Two passes: the ellipsis takes the font of the character before the cut, which is known only
    // after a first cut made with the last character's font.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const qreal ellipsisWidth =
            QFontMetricsF(fontAt(start + std::max(cut - 1, 0))).horizontalAdvance(ellipsis);
        cut = whole.xToCursor(std::max<qreal>(0, width - ellipsisWidth),
                              QTextLine::CursorBetweenCharacters);
        // xToCursor can land past the limit, so the cut steps back until it fits.
        while (cut > 0 && whole.cursorToX(cut) > width - ellipsisWidth)
            --cut;
    }
    // Trailing spaces are dropped so that the ellipsis follows the last visible character.
    while (cut > 0 && rest.at(cut - 1).isSpace())
        --cut;

    QTextLayout truncated(rest.left(cut) + ellipsis, m_font);
    truncated.setTextOption(noWrap);
    QList<QTextLayout::FormatRange> ranges = shifted(cut);
    // The ellipsis looks like the character before it.
    for (auto &range : ranges) {
        if (range.start + range.length == cut)
            ++range.length;
    }
    // With nothing kept, the lone ellipsis takes the formats of the rest's first character.
    if (cut == 0)
        ranges = shifted(1);
    truncated.setFormats(ranges);
    truncated.beginLayout();
    QTextLine single = truncated.createLine();
    single.setLineWidth(width);
    // Placed where the replaced line was laid out.
    single.setPosition(line.position());
    truncated.endLayout();
    truncated.draw(&painter, origin);
}

bool operator==(const AttributedText &a, const AttributedText &b)
{
    // Format ranges are compared in order, so equal ranges listed in a different order make the
    // texts unequal.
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
