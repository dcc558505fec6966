#include "Utility/UI/HtmlPageTemplate.h"

#include "Platform/UI/TextImport.h"
#include "Services/Brand/BrandService.h"

#include <QStringList>

namespace HtmlPageTemplate {

QString filled(const QString &fontName, const QString &body)
{
    // Plain replacement, never a format string: the body is outside text.
    const QStringList lines = {
        QStringLiteral("<style type=\"text/css\">"),
        QStringLiteral("      body {"),
        QStringLiteral("        font-size: 15px;"),
        QStringLiteral("        font-family: ") + fontName + QStringLiteral(";"),
        QStringLiteral("        color: #333;"),
        QStringLiteral("      }"),
        QStringLiteral("    </style>") + body,
    };
    return lines.join(QLatin1Char('\n'));
}

QString brandFontName()
{
    const auto font = BrandService::shared().textFontForSize(15);
    return font ? font->family() : QString();
}

std::unique_ptr<QTextDocument> document(const QString &body)
{
    // The text round-trips through UTF-8 as the page's bytes would.
    const QString page = QString::fromUtf8(filled(brandFontName(), body).toUtf8());
    return pt::HtmlImport::document(page);
}

pt::AttributedText attributedText(const QString &body)
{
    const QString page = QString::fromUtf8(filled(brandFontName(), body).toUtf8());
    return pt::HtmlImport::attributedText(page);
}

} // namespace HtmlPageTemplate
