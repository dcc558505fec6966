/*
 * Builds a white cell with a title and a right icon. The constructor renders both texts through
 * the settings renderers. calculateSizeThatFits measures on a twelve-column grid taken from the
 * main screen's width and stores the column width and the row height. layout then places the nodes
 * from their measured sizes, so it relies on measuring having run first.
 */
#include "View/Settings/SettingsStandardCell.h"

#include "Platform/UI/Screen.h"
#include "View/Settings/SettingsMarkdown.h"

#include <algorithm>

pt::MarkdownRenderer SettingsStandardCell::parserWithTextColorIsText(const QColor &color,
                                                                     bool isText)
{
    return SettingsMarkdown::rendererIsText(color, isText);
}

qreal SettingsStandardCell::columnWidth(qreal screenWidth)
{
    // Take the screen width, remove the two 15-point insets used by layout plus 5 more, and split
    // the rest into twelve. For example, 375 gives (375 − 35) / 12 ≈ 28.33. Widths under 35 clamp
    // to 0.
    return std::max<qreal>(0, (screenWidth - 30 - 5) / 12);
}

qreal SettingsStandardCell::rowHeight(qreal textHeight)
{
    // This adds 22 points of padding with a 44-point floor. A 20-point text gives 44, and a
    // 40-point text gives 62.
    return std::max<qreal>(textHeight + 22, 44);
}

qreal SettingsStandardCell::textWidth(qreal column, const QString &rightIcon)
{
    // With the 28.33 column, this gives 311.67 beside an icon and 340 without one.
    return column * (rightIcon.isEmpty() ? 12 : 11);
}

SettingsStandardCell::SettingsStandardCell(SettingsStandardCellModel model)
    : m_model(std::move(model))
{
    setBackgroundColor(Qt::white);
    m_title = std::make_shared<pt::TextNode>();
    m_title->setLayerBacked(false);
    SettingsMarkdown::applyText(*m_title, m_model.text,
                                parserWithTextColorIsText(m_model.textColor, true));
    m_disclosure = std::make_shared<pt::TextNode>();
    m_disclosure->setLayerBacked(false);
    SettingsMarkdown::applyText(*m_disclosure, m_model.rightIcon,
                                parserWithTextColorIsText(m_model.rightIconColor, false));
    addSubnode(m_title);
    addSubnode(m_disclosure);
}

QSizeF SettingsStandardCell::calculateSizeThatFits(const QSizeF &constrainedSize)
{
    // The width comes from the main screen rather than from the constraint, so the returned size
    // always spans the screen.
    const qreal width = pt::Screen::main().size().width();
    m_row1CellSize = columnWidth(width);
    const qreal height = constrainedSize.height();
    const QSizeF text =
        m_title->measure(QSizeF(textWidth(m_row1CellSize, m_model.rightIcon), height));
    // The icon is measured against a single column, and layout reads that size back.
    m_disclosure->measure(QSizeF(m_row1CellSize, height));
    m_row1RequiredHeight = rowHeight(text.height());
    return {width, m_row1RequiredHeight};
}

void SettingsStandardCell::layout()
{
    const qreal height = bounds().height();
    const QSizeF text = m_title->calculatedSize();
    const QSizeF icon = m_disclosure->calculatedSize();
    // A title shorter than the icon is centred vertically. Otherwise it starts 11 points down,
    // which is half of rowHeight's padding.
    const qreal textTop = text.height() < icon.height() ? height / 2 - text.height() / 2 : 11;
    m_title->setFrame(QRectF(QPointF(15, textTop), text));
    // The icon's right edge sits 15 points in from the cell's right edge, and it is centred
    // vertically.
    m_disclosure->setFrame(QRectF(
        QPointF(bounds().width() - icon.width() - 15, height / 2 - icon.height() / 2), icon));
}
