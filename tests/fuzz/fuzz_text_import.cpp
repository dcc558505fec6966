// Text from the server shown through the text import: HTML pages (guides, unlock, settings)
// and markdown (exercise and settings cells). The first byte picks the importer. Whatever the
// text, what a cell is given to measure and draw holds together:
//  - every format range lies within the text;
//  - markdown comes out in the renderer's colour throughout, in one of its three fonts;
//  - the text measures to a finite size, one line no taller than all of them, and drawing it
//    cut to a few lines ends.

#include "FuzzSupport.h"
#include "Platform/UI/TextImport.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

namespace {

constexpr qreal kWidth = 120;

pt::MarkdownRenderer renderer()
{
    pt::MarkdownRenderer markdown;
    markdown.paragraphFont = QFont(QStringLiteral("DejaVu Sans"), 11);
    markdown.emphasisFont = markdown.paragraphFont;
    markdown.emphasisFont.setItalic(true);
    markdown.strongFont = markdown.paragraphFont;
    markdown.strongFont.setWeight(QFont::Bold);
    markdown.color = QColor(0x12, 0x34, 0x56);
    return markdown;
}

void checkRanges(const pt::AttributedText &text)
{
    for (const QTextLayout::FormatRange &range : text.formats()) {
        PT_FUZZ_CHECK(range.start >= 0 && range.length >= 0);
        PT_FUZZ_CHECK(range.start + range.length <= text.text().size());
    }
}

void checkMarkdownStyle(const pt::AttributedText &text, const pt::MarkdownRenderer &markdown)
{
    PT_FUZZ_CHECK(text.color() == markdown.color);
    for (const QTextLayout::FormatRange &range : text.formats()) {
        PT_FUZZ_CHECK(range.format.foreground().color() == markdown.color);
        const QFont font = range.format.font();
        PT_FUZZ_CHECK(font == markdown.paragraphFont || font == markdown.emphasisFont ||
                      font == markdown.strongFont);
    }
}

void checkLayout(const pt::AttributedText &text)
{
    const QSizeF all = text.boundingSize(kWidth);
    const QSizeF oneLine = text.boundingSize(kWidth, 1);
    for (const QSizeF &size : {all, oneLine})
        PT_FUZZ_CHECK(std::isfinite(size.width()) && std::isfinite(size.height()) &&
                      size.width() >= 0 && size.height() >= 0);
    PT_FUZZ_CHECK(oneLine.height() <= all.height());
    PT_FUZZ_CHECK(text.linesFitting(kWidth, all.height()) >= 1);

    QImage canvas(int(kWidth), 60, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    text.draw(painter, QRectF(0, 0, kWidth, 60), 2, pt::LineBreakMode::TruncateTail);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(*argc, *argv); // fonts and documents need one; it lives for the run
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::DeliverPostedEvents delivered;
    if (size == 0)
        return 0;
    const QString input = fuzz::text(data + 1, size - 1);
    pt::AttributedText text;
    if (data[0] & 1) {
        text = pt::HtmlImport::attributedText(input);
    } else {
        static const pt::MarkdownRenderer markdown = renderer();
        text = markdown.render(input);
        checkMarkdownStyle(text, markdown);
    }
    checkRanges(text);
    checkLayout(text);
    return 0;
}
