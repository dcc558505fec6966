#include "Platform/UI/TextImport.h"

#include "Platform/UI/DataImageHandler.h"
#include "Platform/UI/HtmlCleaner.h"

namespace pt {

NoResourceTextDocument::NoResourceTextDocument(QObject *parent) : QTextDocument(parent)
{
    // Resources are not enough: Qt's image handler reads the named file itself when a
    // resource comes back empty.
    DataImageHandler::install(*this);
}

QVariant NoResourceTextDocument::loadResource(int type, const QUrl &name)
{
    if (type != QTextDocument::ImageResource)
        return {};
    const auto image = imageFromDataUrl(name);
    if (!image)
        return {};
    addResource(type, name, *image); // decoded once, not on every paint
    return *image;
}

namespace HtmlImport {

std::unique_ptr<QTextDocument> document(const QString &html, const QFont &defaultFont,
                                        const QString &styleSheet)
{
    auto doc = std::make_unique<NoResourceTextDocument>();
    doc->setDefaultFont(defaultFont);
    doc->setDefaultStyleSheet(styleSheet);
    // The cleaned text is one <html><body>, so body rules reach it.
    doc->setHtml(HtmlCleaner::clean(html));
    return doc;
}

AttributedText attributedText(const QString &html, const QFont &defaultFont,
                              const QString &styleSheet)
{
    return AttributedText::fromDocument(*document(html, defaultFont, styleSheet));
}

} // namespace HtmlImport

AttributedText MarkdownRenderer::render(const QString &markdown) const
{
    NoResourceTextDocument doc;
    doc.setDefaultFont(paragraphFont);
    doc.setMarkdown(markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                              QTextDocument::MarkdownNoHTML));
    const AttributedText parsed = AttributedText::fromDocument(doc);
    AttributedText result(parsed.text(), paragraphFont, color);
    result.setAlignment(parsed.alignment());
    for (const auto &range : parsed.formats()) {
        const QTextCharFormat &source = range.format;
        const bool strong =
            source.hasProperty(QTextFormat::FontWeight) && source.fontWeight() >= QFont::DemiBold;
        const bool emphasis = source.hasProperty(QTextFormat::FontItalic) && source.fontItalic();
        QTextCharFormat format;
        format.setFont(strong ? strongFont : (emphasis ? emphasisFont : paragraphFont),
                       QTextCharFormat::FontPropertiesAll);
        format.setForeground(color);
        if (source.isAnchor()) {
            format.setAnchor(true);
            format.setAnchorHref(source.anchorHref());
        }
        result.addFormat(range.start, range.length, format);
    }
    return result;
}

} // namespace pt
