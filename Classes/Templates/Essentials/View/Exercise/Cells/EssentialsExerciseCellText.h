#pragma once

#include "Platform/UI/TextImport.h"

#include <QColor>
#include <QString>

namespace pt {
class TextNode;
}

// The texts of the routine page's cells: markdown in the brand's fonts at 15, in one colour
// over every paragraph, emphasis and strong keeping their italic and bold faces.
namespace EssentialsExerciseCellText {

inline const QColor DarkText{0x3f, 0x3f, 0x3f};
inline const QColor LightText{0x99, 0x99, 0x99};
inline const QColor DividerLine{0xdd, 0xdd, 0xdd};

// The renderer for one colour in the text fonts at 15.
pt::MarkdownRenderer parserWithTextColor(const QColor &color);
// The guide row's icons: the icon font at 24 for every kind of text.
pt::MarkdownRenderer iconParserWithTextColor(const QColor &color);

// A null text clears the node; any other is rendered from markdown.
void applyTextToTextNodeWithParser(const QString &text, pt::TextNode &node,
                                   const pt::MarkdownRenderer &parser);

} // namespace EssentialsExerciseCellText
