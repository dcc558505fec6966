/*
 * Builds the brand markdown renderers for the routine cells, text at size 15 and icons at 24, each
 * in a single colour. It also applies text to a node: a null string gives empty attributed text,
 * and an empty but non-null string still goes through the renderer.
 */
#include "Templates/Essentials/View/Exercise/Cells/EssentialsExerciseCellText.h"

#include "Platform/UI/Nodes/TextNode.h"
#include "Utility/UI/BrandMarkdown.h"

namespace EssentialsExerciseCellText {

pt::MarkdownRenderer parserWithTextColor(const QColor &color)
{
    return BrandMarkdown::textRenderer(color, 15);
}

pt::MarkdownRenderer iconParserWithTextColor(const QColor &color)
{
    return BrandMarkdown::iconRenderer(color, 24);
}

void applyTextToTextNodeWithParser(const QString &text, pt::TextNode &node,
                                   const pt::MarkdownRenderer &parser)
{
    node.setAttributedText(text.isNull() ? pt::AttributedText() : parser.render(text));
}

} // namespace EssentialsExerciseCellText
