#pragma once

#include "Platform/UI/TextImport.h"

#include <QColor>
#include <QFont>

// Markdown renderers in the brand's fonts, for the cells that show server text: text, italic
// and bold at one size in one colour, or the icon font for icons. A font the brand does not
// name falls back to the default family at the same size, so a text never measures in a font
// of another size. Safe on any thread.
namespace BrandMarkdown {

QFont textFont(uint size);
pt::MarkdownRenderer textRenderer(const QColor &color, uint size);
pt::MarkdownRenderer iconRenderer(const QColor &color, uint size);

} // namespace BrandMarkdown
