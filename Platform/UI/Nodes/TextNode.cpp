/*
 * Holds a node's attributed text and line limit, measures the text within a constrained size,
 * draws it, and mirrors it into the widget's accessible name and the node's accessible texts.
 */
#include "Platform/UI/Nodes/TextNode.h"

#include "Platform/UI/Nodes/NodeView.h"

#include <algorithm>

namespace pt {

void TextNode::setAttributedText(const AttributedText &text)
{
    m_text = text;
    // A widget that already exists gets the new name at once; one made later takes it in makeView.
    if (auto *view = this->view())
        view->setAccessibleName(m_text.text());
    setNeedsDisplay();
}

void TextNode::setMaximumNumberOfLines(int lines)
{
    // A negative limit becomes 0, which means no limit.
    m_maximumLines = std::max(0, lines);
    setNeedsDisplay();
}

QSizeF TextNode::calculateSizeThatFits(const QSizeF &constrainedSize)
{
    // AttributedText reads a width of 0 as "no limit"; a column of no width holds nothing.
    if (m_text.isEmpty() || constrainedSize.width() <= 0 || constrainedSize.height() <= 0)
        return {0, 0};
    const QSizeF size = m_text.boundingSize(constrainedSize.width(), m_maximumLines);
    // Example: a 200×40 constraint and text measuring 180×60 give 180×40.
    return {std::min(size.width(), constrainedSize.width()),
            std::min(size.height(), constrainedSize.height())};
}

void TextNode::drawContent(QPainter &painter, const QRectF &bounds) const
{
    m_text.draw(painter, bounds, m_maximumLines);
}

QWidget *TextNode::makeView()
{
    auto *view = new NodeView(this);
    view->setAccessibleName(m_text.text());
    return view;
}

QStringList TextNode::accessibleTexts() const
{
    QStringList texts;
    if (!m_text.isEmpty())
        texts.append(m_text.text());
    texts += DisplayNode::accessibleTexts();
    return texts;
}

} // namespace pt
