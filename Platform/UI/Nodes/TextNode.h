#pragma once

#include "Platform/UI/AttributedText.h"
#include "Platform/UI/Nodes/DisplayNode.h"

namespace pt {

// Attributed text. It measures with QTextLayout, so it can be measured on any thread;
// it draws on the main thread.
class TextNode : public DisplayNode
{
public:
    TextNode() = default;

    const AttributedText &attributedText() const { return m_text; }
    void setAttributedText(const AttributedText &text);
    // 0: as many lines as the text needs.
    int maximumNumberOfLines() const { return m_maximumLines; }
    void setMaximumNumberOfLines(int lines);

    QStringList accessibleTexts() const override;

protected:
    // The wrapped text's size within the constrained width, cut to the constrained height.
    // No text, or no width to put it in, measures as nothing.
    QSizeF calculateSizeThatFits(const QSizeF &constrainedSize) override;
    void drawContent(QPainter &painter, const QRectF &bounds) const override;
    QWidget *makeView() override;

private:
    AttributedText m_text;
    int m_maximumLines = 0;
};

} // namespace pt
