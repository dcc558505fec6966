#include "View/Settings/SettingsMarkdown.h"

#include "Platform/UI/Nodes/TextNode.h"
#include "Services/Brand/BrandService.h"

namespace SettingsMarkdown {

namespace {

// A brand font that is missing falls back to the default family at the same size, so a
// text never measures in a font of another size.
QFont orDefault(const std::optional<QFont> &font, uint size)
{
    if (font)
        return *font;
    QFont fallback;
    fallback.setPixelSize(int(size));
    return fallback;
}

} // namespace

QFont textFont(uint size)
{
    return orDefault(BrandService::shared().textFontForSize(size), size);
}

pt::MarkdownRenderer renderer(const QColor &color, uint size)
{
    const BrandService &brand = BrandService::shared();
    return {textFont(size), orDefault(brand.italicTextFontForSize(size), size),
            orDefault(brand.boldTextFontForSize(size), size), color};
}

pt::MarkdownRenderer rendererIsText(const QColor &color, bool isText)
{
    if (isText)
        return renderer(color, 17);
    const QFont icon = orDefault(BrandService::shared().iconFontForSize(24), 24);
    return {icon, icon, icon, color};
}

void applyText(pt::TextNode &node, const QString &text, const pt::MarkdownRenderer &renderer)
{
    node.setAttributedText(text.isNull() ? pt::AttributedText() : renderer.render(text));
}

} // namespace SettingsMarkdown
