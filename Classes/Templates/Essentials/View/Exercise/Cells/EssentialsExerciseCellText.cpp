#include "Templates/Essentials/View/Exercise/Cells/EssentialsExerciseCellText.h"

#include "Platform/UI/Nodes/TextNode.h"
#include "Services/Brand/BrandService.h"

namespace EssentialsExerciseCellText {

namespace {

// The brand's font, or the default family at the size when the brand names none.
QFont fontOr(const std::optional<QFont> &font, int pixelSize)
{
    if (font)
        return *font;
    QFont fallback;
    fallback.setPixelSize(pixelSize);
    return fallback;
}

} // namespace

pt::MarkdownRenderer parserWithTextColor(const QColor &color)
{
    const BrandService &brand = BrandService::shared();
    return pt::MarkdownRenderer{fontOr(brand.textFontForSize(15), 15),
                                fontOr(brand.italicTextFontForSize(15), 15),
                                fontOr(brand.boldTextFontForSize(15), 15), color};
}

pt::MarkdownRenderer iconParserWithTextColor(const QColor &color)
{
    const QFont icon = fontOr(BrandService::shared().iconFontForSize(24), 24);
    return pt::MarkdownRenderer{icon, icon, icon, color};
}

void applyTextToTextNodeWithParser(const QString &text, pt::TextNode &node,
                                   const pt::MarkdownRenderer &parser)
{
    node.setAttributedText(text.isNull() ? pt::AttributedText() : parser.render(text));
}

} // namespace EssentialsExerciseCellText
