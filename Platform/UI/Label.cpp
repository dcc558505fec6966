#include "Platform/UI/Label.h"

#include "Platform/Core/Dispatch.h"
#include "Platform/UI/Accessibility/Accessibility.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QTextDocument>
#include <QThread>
#include <cmath>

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

Label::~Label() = default;

QString Label::text() const
{
    if (m_document) {
        QString plain = m_document->toPlainText();
        plain.remove(QChar::ObjectReplacementCharacter); // the document's pictures
        return plain;
    }
    return m_hasAttributedText ? m_attributed.text() : m_text;
}

void Label::setText(const QString &text)
{
    m_text = text;
    m_hasAttributedText = false;
    m_document.reset();
    dropDocumentBuild();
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

void Label::setLineBreakMode(LineBreakMode mode)
{
    m_lineBreakMode = mode;
    update();
}

void Label::setAdjustsFontSizeToFitWidth(bool adjusts)
{
    m_adjustsFontSizeToFitWidth = adjusts;
    update();
}

void Label::setMinimumScaleFactor(qreal factor)
{
    m_minimumScaleFactor = std::clamp<qreal>(factor, 0, 1);
    update();
}

AttributedText Label::attributedText() const
{
    if (m_document)
        return AttributedText::fromDocument(*m_document);
    return effectiveText();
}

void Label::setAttributedText(const AttributedText &text)
{
    m_attributed = text;
    m_hasAttributedText = true;
    m_document.reset();
    dropDocumentBuild();
    Accessibility::notifyNameChanged(this);
    update();
}

void Label::setDocument(std::unique_ptr<QTextDocument> document)
{
    dropDocumentBuild();
    m_document = std::move(document);
    if (m_document) {
        // The label's frame is the page's edge.
        m_document->setDocumentMargin(0);
        m_hasAttributedText = false;
    }
    Accessibility::notifyNameChanged(this);
    update();
}

void Label::setDocumentBuild(DocumentBuild build)
{
    dropDocumentBuild();
    m_document.reset();
    m_hasAttributedText = false;
    m_documentBuild = std::make_shared<const DocumentBuild>(std::move(build));
    Accessibility::notifyNameChanged(this);
    update();
}

void Label::dropDocumentBuild()
{
    m_documentBuild.reset();
    m_requestedWidth = -1;
    ++m_buildGeneration; // what is under way is dropped when it arrives
}

void Label::requestDocument(qreal width) const
{
    if (!m_documentBuild || width <= 0)
        return;
    if (m_document && m_document->textWidth() == width) {
        if (m_requestedWidth >= 0) { // the one in hand fits again
            m_requestedWidth = -1;
            ++m_buildGeneration;
        }
        return;
    }
    if (width == m_requestedWidth)
        return;
    m_requestedWidth = width;
    const quint64 generation = ++m_buildGeneration;
    const QPointer<Label> receiver(const_cast<Label *>(this));
    QThread *const mainThread = thread();
    Dispatch::global([build = m_documentBuild, width, generation, receiver, mainThread] {
        // Owned until the label takes it; deleted with the hand-over when the label has gone.
        auto made = std::make_shared<std::unique_ptr<QTextDocument>>((*build)());
        if (!*made)
            return;
        QTextDocument &document = **made;
        document.setDocumentMargin(0); // the label's frame is the page's edge
        document.setTextWidth(width);
        (void)document.size(); // lays the whole document out, here
        document.moveToThread(mainThread);
        Dispatch::handOver(receiver, [made, generation](Label &label) {
            label.takeBuiltDocument(std::move(*made), generation);
        });
    });
}

void Label::takeBuiltDocument(std::unique_ptr<QTextDocument> document, quint64 generation)
{
    if (generation != m_buildGeneration)
        return; // a newer width was asked for, or the label shows something else now
    m_requestedWidth = -1;
    m_document = std::move(document);
    Accessibility::notifyNameChanged(this);
    update();
    Q_EMIT documentArrived();
}

QFont Label::fittedFont() const
{
    if (!m_adjustsFontSizeToFitWidth || m_numberOfLines != 1 || m_hasAttributedText ||
        m_text.isEmpty() || width() <= 0)
        return m_font;
    QFont font = m_font;
    const int fullSize = m_font.pixelSize();
    if (fullSize <= 0)
        return m_font;
    const int smallest = std::max(1, int(std::ceil(fullSize * m_minimumScaleFactor)));
    for (int size = fullSize; size >= smallest; --size) {
        font.setPixelSize(size);
        if (QFontMetricsF(font).horizontalAdvance(m_text) <= width())
            return font;
    }
    return font; // the smallest allowed; what still does not fit is cut
}

AttributedText Label::effectiveText() const
{
    if (m_hasAttributedText)
        return m_attributed;
    AttributedText plain(m_text, fittedFont(), m_textColor);
    plain.setAlignment(m_alignment);
    return plain;
}

QSizeF Label::sizeThatFits(const QSizeF &size) const
{
    if (m_documentBuild) {
        requestDocument(size.width());
        if (!m_document)
            return {0, 0};
    } else if (m_document) {
        // Setting a width lays the whole document out again, even the same width.
        const qreal width = size.width() > 0 ? size.width() : -1;
        if (m_document->textWidth() != width)
            m_document->setTextWidth(width);
    }
    if (m_document) {
        const QSizeF natural = m_document->size();
        return {std::ceil(natural.width()), std::ceil(natural.height())};
    }
    const qreal maxWidth = m_numberOfLines == 1 ? 0 : size.width();
    return effectiveText().boundingSize(maxWidth, m_numberOfLines);
}

void Label::paintDocument(QPainter &painter, const QRect &exposed)
{
    // A built document is drawn at the width it was made for: the layout that sized the label
    // asked for the one at its width.
    if (!m_documentBuild && m_document->textWidth() != width())
        m_document->setTextWidth(width());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.palette.setColor(QPalette::Text, m_textColor);
    // Only what is exposed: a long body in a scroll view shows a screenful of it.
    const QRect shown = exposed.intersected(rect());
    context.clip = QRectF(shown);
    painter.setClipRect(shown);
    m_document->documentLayout()->draw(&painter, context);
}

void Label::paintEvent(QPaintEvent *event)
{
    View::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (m_document) {
        paintDocument(painter, event->rect());
        return;
    }
    if (m_documentBuild) {
        if (m_requestedWidth < 0)
            requestDocument(width()); // a label sized without asking what fits
        return;
    }
    const AttributedText text = effectiveText();
    int lines = m_numberOfLines;
    // The lines the frame holds wholly; the last of them ends with the ellipsis.
    if (m_lineBreakMode == LineBreakMode::TruncateTail) {
        const int fitting = text.linesFitting(width(), height());
        if (lines == 0 || fitting < lines)
            lines = fitting;
    }
    const bool runsOn = m_lineBreakMode == LineBreakMode::Clip && lines == 1;
    const qreal textHeight = text.boundingSize(runsOn ? 0 : width(), lines).height();
    // Like a phone label, the text block is centred vertically in the label.
    const QRectF area(0, std::max<qreal>(0, (height() - textHeight) / 2), width(),
                      std::min<qreal>(height(), textHeight));
    text.draw(painter, area, lines, m_lineBreakMode);
}

} // namespace pt
