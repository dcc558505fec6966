/*
 * Draws a divider row as two 1-point grey lines across the main screen's width.
 */
#include "View/Settings/SettingsDividerCell.h"

#include "Platform/UI/Screen.h"

SettingsDividerCell::SettingsDividerCell(SettingsDividerCellModel model) : m_model(std::move(model))
{
    m_topLine = std::make_shared<pt::DisplayNode>();
    m_topLine->setBackgroundColor(QColor(0xdd, 0xdd, 0xdd));
    m_bottomLine = std::make_shared<pt::DisplayNode>();
    m_bottomLine->setBackgroundColor(QColor(0xdd, 0xdd, 0xdd));
    addSubnode(m_topLine);
    addSubnode(m_bottomLine);
}

QSizeF SettingsDividerCell::calculateSizeThatFits(const QSizeF &)
{
    // The constraint is ignored, and the model alone sets the height to 1 or 22 points.
    return {pt::Screen::main().size().width(), m_model.thin ? 1.0 : 22.0};
}

void SettingsDividerCell::layout()
{
    const qreal width = pt::Screen::main().size().width();
    if (m_model.thin) {
        // A thin divider gives its top line an empty frame, leaving one line at y 0. A tall
        // divider puts its lines at y 0 and y 21, the last point of its 22.
        m_topLine->setFrame(QRectF());
        m_bottomLine->setFrame(QRectF(0, 0, width, 1));
    } else {
        m_topLine->setFrame(QRectF(0, 0, width, 1));
        m_bottomLine->setFrame(QRectF(0, 21, width, 1));
    }
}
