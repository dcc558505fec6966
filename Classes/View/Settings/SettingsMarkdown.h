#pragma once

#include "Platform/UI/TextImport.h"

#include <QColor>
#include <QString>

namespace pt {
class TextNode;
}

// The markdown renderers of the settings cells: the brand's text, italic and bold fonts at
// one size with one colour over every paragraph, or the brand's icon font at 24 points for
// icons. Safe on any thread.
namespace SettingsMarkdown {

pt::MarkdownRenderer renderer(const QColor &color, uint size);
// Text at 17 points, or an icon.
pt::MarkdownRenderer rendererIsText(const QColor &color, bool isText);

// Renders the text into the node; a null text clears it.
void applyText(pt::TextNode &node, const QString &text, const pt::MarkdownRenderer &renderer);

// The brand's text font at the size; the default family when the brand names none.
QFont textFont(uint size);

} // namespace SettingsMarkdown
