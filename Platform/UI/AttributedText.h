#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QTextLayout>

class QPainter;
class QTextDocument;

namespace pt {

// How text that does not fit its lines or its box ends.
enum class LineBreakMode {
    WordWrap,     // wraps at words; what does not fit is cut off
    Clip,         // one line runs on past the edge and is cut there; more lines wrap at words
    TruncateTail, // wraps at words; the last line shown ends with "…" when text is left over
};

// Styled text as a value: paragraphs separated by '\n' with character formats over
// ranges. Measuring and laying out use QTextLayout and are safe on any thread, so cells
// can be measured off the main thread and drawn on it.
class AttributedText
{
public:
    AttributedText() = default;
    AttributedText(const QString &text, const QFont &font, const QColor &color = Qt::black);
    // The text and character formats of a document (images and other objects are dropped).
    static AttributedText fromDocument(const QTextDocument &document);

    QString text() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }
    QFont font() const { return m_font; }
    QColor color() const { return m_color; }
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment) { m_alignment = alignment; }
    const QList<QTextLayout::FormatRange> &formats() const { return m_formats; }
    // Applies a format over a range, on top of what is there.
    void addFormat(int start, int length, const QTextCharFormat &format);
    // The format in effect at a position (base font and colour merged with the ranges).
    QTextCharFormat formatAt(int position) const;

    // The size the text takes when wrapped to maxWidth (no limit when <= 0); at most
    // maxLines lines when maxLines > 0. Whole points, rounded up.
    QSizeF boundingSize(qreal maxWidth, int maxLines = 0) const;
    // How many of the lines wrapped to maxWidth fit wholly within maxHeight; at least one.
    int linesFitting(qreal maxWidth, qreal maxHeight) const;
    void draw(QPainter &painter, const QRectF &rect, int maxLines = 0,
              LineBreakMode mode = LineBreakMode::WordWrap) const;

    friend bool operator==(const AttributedText &a, const AttributedText &b);

private:
    template <typename Visit>
    qreal layOut(qreal maxWidth, int maxLines, QTextOption::WrapMode wrap, Visit &&visit) const;
    void drawTruncatedLine(QPainter &painter, const QTextLayout &layout, const QTextLine &line,
                           const QPointF &origin, qreal width) const;

    QString m_text;
    QFont m_font;
    QColor m_color{Qt::black};
    Qt::Alignment m_alignment = Qt::AlignLeft;
    QList<QTextLayout::FormatRange> m_formats;
};

} // namespace pt
