/*
 * Sizes and places a single dark grey title in a white cell with 15-point side insets and 11-point
 * top and bottom insets.
 */
#include "View/Settings/SettingsButtonCell.h"

#include "Platform/UI/Screen.h"
#include "View/Settings/SettingsMarkdown.h"

#include <cmath>

pt::MarkdownRenderer SettingsButtonCell::parserWithTextColorIsText(const QColor &color, bool isText)
{
    return SettingsMarkdown::rendererIsText(color, isText);
}

SettingsButtonCell::SettingsButtonCell(SettingsButtonCellModel model) : m_model(std::move(model))
{
    setBackgroundColor(Qt::white);
    m_textNode = std::make_shared<pt::TextNode>();
    SettingsMarkdown::applyText(*m_textNode, m_model.title,
                                parserWithTextColorIsText(QColor(0x33, 0x33, 0x33), true));
    addSubnode(m_textNode);
}

QSizeF SettingsButtonCell::calculateSizeThatFits(const QSizeF &constrainedSize)
{
    const qreal width = pt::Screen::main().size().width();
    // The width is the main screen's. 30 points come off for measuring and go back on, 22 do the
    // same for the height, and the result is rounded up.
    const QSizeF text = m_textNode->measure(QSizeF(width - 30, constrainedSize.height() - 22));
    return {std::ceil(text.width() + 30), std::ceil(text.height() + 22)};
}

void SettingsButtonCell::layout()
{
    const qreal width = pt::Screen::main().size().width();
    const QSizeF text = m_textNode->calculatedSize();
    // The x centres the measured text on the screen's width. On a 375-point screen, a 120-point
    // title starts at 127.5.
    m_textNode->setFrame(
        QRectF(width / 2 - text.width() / 2, 11, bounds().width() - 30, bounds().height() - 22));
}
