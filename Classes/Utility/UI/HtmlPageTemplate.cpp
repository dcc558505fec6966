#include "Utility/UI/HtmlPageTemplate.h"

#include "Platform/UI/TextImport.h"
#include "Services/Brand/BrandService.h"

#include <QStringList>

namespace HtmlPageTemplate {

QString styleSheet(const QString &fontName)
{
    // Plain replacement, never a format string.
    const QStringList lines = {
        QStringLiteral("      body {"),
        QStringLiteral("        font-size: 15px;"),
        QStringLiteral("        font-family: ") + fontName + QStringLiteral(";"),
        QStringLiteral("        color: #333;"),
        QStringLiteral("      }"),
    };
    return lines.join(QLatin1Char('\n'));
}

QString filled(const QString &fontName, const QString &body)
{
    return QStringLiteral("<style type=\"text/css\">\n") + styleSheet(fontName) +
           QStringLiteral("\n    </style>") + body;
}

QString brandFontName()
{
    const auto font = BrandService::shared().textFontForSize(15);
    return font ? font->family() : QString();
}

namespace {

// The body is outside text: it is cleaned on import, and only the page's own style block
// styles it. It round-trips through UTF-8 as the page's bytes would.
pt::HtmlImport::Page page(const QString &body, const QString &pageName)
{
    return {QString::fromUtf8(body.toUtf8()), QFont(), styleSheet(brandFontName()), pageName};
}

} // namespace

std::unique_ptr<QTextDocument> document(const QString &body, const QString &pageName)
{
    return pt::HtmlImport::document(page(body, pageName));
}

pt::Label::DocumentBuild documentBuild(const QString &body, const QString &pageName)
{
    return [page = page(body, pageName)] { return pt::HtmlImport::document(page); };
}

} // namespace HtmlPageTemplate
