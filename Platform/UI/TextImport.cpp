#include "Platform/UI/TextImport.h"

#include "Platform/UI/DataImageHandler.h"

#include <QRegularExpression>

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

std::unique_ptr<QTextDocument> document(const QString &html, const QFont &defaultFont)
{
    static const QRegularExpression styleBlock(QStringLiteral("<style\\b[^>]*>(.*?)</style\\s*>"),
                                               QRegularExpression::CaseInsensitiveOption |
                                                   QRegularExpression::DotMatchesEverythingOption);
    QString body = html;
    QStringList sheets;
    auto it = styleBlock.globalMatch(html);
    while (it.hasNext())
        sheets.append(it.next().captured(1));
    body.remove(styleBlock);

    // Body rules reach the text only through a body element; a bare fragment has none.
    static const QRegularExpression bodyTag(QStringLiteral("<body\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (!body.contains(bodyTag))
        body = QStringLiteral("<html><body>") + body + QStringLiteral("</body></html>");

    auto doc = std::make_unique<NoResourceTextDocument>();
    doc->setDefaultFont(defaultFont);
    if (!sheets.isEmpty())
        doc->setDefaultStyleSheet(sheets.join(QLatin1Char('\n')));
    doc->setHtml(body);
    return doc;
}

AttributedText attributedText(const QString &html, const QFont &defaultFont)
{
    return AttributedText::fromDocument(*document(html, defaultFont));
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
