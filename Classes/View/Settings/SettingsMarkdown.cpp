/*
 * These are thin wrappers over the brand markdown helpers. rendererIsText fixes text at 17 points
 * and icons at 24.
 */
#include "View/Settings/SettingsMarkdown.h"

#include "Platform/UI/Nodes/TextNode.h"
#include "Utility/UI/BrandMarkdown.h"

namespace SettingsMarkdown {

QFont textFont(uint size)
{
    return BrandMarkdown::textFont(size);
}

pt::MarkdownRenderer renderer(const QColor &color, uint size)
{
    return BrandMarkdown::textRenderer(color, size);
}

pt::MarkdownRenderer rendererIsText(const QColor &color, bool isText)
{
    return isText ? renderer(color, 17) : BrandMarkdown::iconRenderer(color, 24);
}

void applyText(pt::TextNode &node, const QString &text, const pt::MarkdownRenderer &renderer)
{
    // Only a null string clears the node. An empty but non-null string is still rendered.
    node.setAttributedText(text.isNull() ? pt::AttributedText() : renderer.render(text));
}

} // namespace SettingsMarkdown
