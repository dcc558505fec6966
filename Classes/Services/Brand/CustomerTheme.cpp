/*
 * Maps each theme property to the snake_case key the brand file uses, and turns the two colour
 * properties' CSS strings into colours through the hex colour transformer. Every other property is
 * handled by the base model's transformer.
 */
#include "Services/Brand/CustomerTheme.h"

QHash<QString, QString> CustomerTheme::JSONKeyPathsByPropertyKey()
{
    // Only these seven: the brand file carries no creation or update dates.
    return {
        {QStringLiteral("primaryColor"), QStringLiteral("primary_color_css")},
        {QStringLiteral("secondaryColor"), QStringLiteral("secondary_color_css")},
        {QStringLiteral("textFontName"), QStringLiteral("text_font_name")},
        {QStringLiteral("textBoldFontName"), QStringLiteral("text_bold_font_name")},
        {QStringLiteral("textItalicFontName"), QStringLiteral("text_italic_font_name")},
        {QStringLiteral("textBoldItalicFontName"), QStringLiteral("text_bolditalic_font_name")},
        {QStringLiteral("iconFontName"), QStringLiteral("icon_font_name")},
    };
}

std::optional<pt::JsonTransformer> CustomerTheme::JSONTransformerForKey(QByteArrayView key)
{
    // The keys compared here are property names, not the file's JSON keys.
    if (key == "primaryColor" || key == "secondaryColor")
        return _hexColorTransformer();
    return PTBaseAPIModel::JSONTransformerForKey(key);
}
