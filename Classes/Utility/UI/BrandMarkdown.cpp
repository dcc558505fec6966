/*
 * Builds fonts and markdown renderers from the brand service's per-size fonts. Wherever the brand
 * gives no font for a size, it substitutes a default-family font at that pixel size. textRenderer
 * pairs regular, italic and bold faces with one colour, and iconRenderer uses the icon font for
 * all three faces.
 */
#include "Utility/UI/BrandMarkdown.h"

#include "Services/Brand/BrandService.h"

namespace BrandMarkdown {

namespace {

QFont orDefault(const std::optional<QFont> &font, uint size)
{
    if (font)
        return *font;
    QFont fallback;
    // The size is set in pixels rather than points, so for size 15 the fallback is 15 pixels high,
    // the same unit the brand's sizes are asked in.
    fallback.setPixelSize(int(size));
    return fallback;
}

} // namespace

QFont textFont(uint size)
{
    return orDefault(BrandService::shared().textFontForSize(size), size);
}

pt::MarkdownRenderer textRenderer(const QColor &color, uint size)
{
    const BrandService &brand = BrandService::shared();
    return {textFont(size), orDefault(brand.italicTextFontForSize(size), size),
            orDefault(brand.boldTextFontForSize(size), size), color};
}

pt::MarkdownRenderer iconRenderer(const QColor &color, uint size)
{
    const QFont icon = orDefault(BrandService::shared().iconFontForSize(size), size);
    return {icon, icon, icon, color};
}

} // namespace BrandMarkdown
