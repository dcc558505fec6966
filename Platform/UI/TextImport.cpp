/*
 * Turns server HTML and markdown into documents that fetch nothing: NoResourceTextDocument answers
 * only image requests carrying data: URLs and returns an empty value for everything else.
 * HtmlImport::document sets the font and style sheet, cleans the HTML, logs what the cleaner
 * dropped and only then sets the text; the other two HtmlImport functions build a Page or convert
 * its result. MarkdownRenderer parses with the GitHub dialect and no HTML, then rebuilds every
 * format in its own fonts and single colour.
 */
#include "Platform/UI/TextImport.h"

#include "Platform/UI/DataImageHandler.h"
#include "Platform/UI/HtmlCleaner.h"
#include "Platform/UI/UiLogging.h"

namespace pt {

NoResourceTextDocument::NoResourceTextDocument(QObject *parent) : QTextDocument(parent)
{
    // Resources are not enough: Qt's image handler reads the named file itself when a
    // resource comes back empty.
    DataImageHandler::install(*this);
}

QVariant NoResourceTextDocument::loadResource(int type, const QUrl &name)
{
    // Style sheets and any other non-image request get an empty value.
    if (type != QTextDocument::ImageResource)
        return {};
    const auto image = imageFromDataUrl(name);
    // URLs imageFromDataUrl cannot decode, including every file:, relative or remote one, give an
    // empty value too.
    if (!image)
        return {};
    // Once added, the document answers later requests for this name from its own resources instead
    // of calling back here.
    addResource(type, name, *image); // decoded once, not on every paint
    return *image;
}

namespace HtmlImport {

std::unique_ptr<QTextDocument> document(const Page &page)
{
    auto doc = std::make_unique<NoResourceTextDocument>();
    doc->setDefaultFont(page.defaultFont);
    // The default style sheet applies to HTML set afterwards, so both settings must come before
    // setHtml.
    doc->setDefaultStyleSheet(page.styleSheet);
    const HtmlCleaner::Cleaned cleaned = HtmlCleaner::clean(page.html);
    // Nothing is logged when the cleaner dropped nothing.
    if (cleaned.leftOut.any()) {
        qCWarning(lcUi).noquote()
            << QStringLiteral("Page \"%1\": %2 table rows, %3 table cells and %4 nested tables "
                              "were left out: they pass the bounds of what is laid out")
                   .arg(page.name)
                   .arg(cleaned.leftOut.rows)
                   .arg(cleaned.leftOut.cells)
                   .arg(cleaned.leftOut.tables);
    }
    // The cleaned text is one <html><body>, so body rules reach it.
    doc->setHtml(cleaned.html);
    return doc;
}

std::unique_ptr<QTextDocument> document(const QString &html, const QFont &defaultFont,
                                        const QString &styleSheet)
{
    // Callers without a page are named "text" in the log.
    return document(Page{html, defaultFont, styleSheet, QStringLiteral("text")});
}

AttributedText attributedText(const QString &html, const QFont &defaultFont,
                              const QString &styleSheet)
{
    // The temporary document lives only until fromDocument has copied what it needs.
    return AttributedText::fromDocument(*document(html, defaultFont, styleSheet));
}

} // namespace HtmlImport

AttributedText MarkdownRenderer::render(const QString &markdown) const
{
    // The no-load document is still used: even with HTML turned off, markdown image syntax asks
    // loadResource for its URL, and only data: images are given.
    NoResourceTextDocument doc;
    doc.setDefaultFont(paragraphFont);
    doc.setMarkdown(markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                              QTextDocument::MarkdownNoHTML));
    const AttributedText parsed = AttributedText::fromDocument(doc);
    // The result starts as the whole text in the paragraph font and colour; the parser's own fonts
    // and colours are discarded, only its ranges are read.
    AttributedText result(parsed.text(), paragraphFont, color);
    result.setAlignment(parsed.alignment());
    for (const auto &range : parsed.formats()) {
        const QTextCharFormat &source = range.format;
        // Only an explicit weight of DemiBold or heavier counts as strong; bold italic text gets
        // strongFont, since strong is tested first.
        const bool strong =
            source.hasProperty(QTextFormat::FontWeight) && source.fontWeight() >= QFont::DemiBold;
        const bool emphasis = source.hasProperty(QTextFormat::FontItalic) && source.fontItalic();
        QTextCharFormat format;
        format.setFont(strong ? strongFont : (emphasis ? emphasisFont : paragraphFont),
                       QTextCharFormat::FontPropertiesAll);
        format.setForeground(color);
        // Links keep their anchor and target, but take the one colour like all other text.
        if (source.isAnchor()) {
            format.setAnchor(true);
            format.setAnchorHref(source.anchorHref());
        }
        // Each parsed range is laid over the base format with the same start and length.
        result.addFormat(range.start, range.length, format);
    }
    return result;
}

} // namespace pt
