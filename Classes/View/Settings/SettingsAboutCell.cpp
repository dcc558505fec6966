/*
 * Lays out the about text in a cell with 13-point side insets and 30-point top and bottom insets.
 */
#include "View/Settings/SettingsAboutCell.h"

#include "Platform/UI/Screen.h"
#include "View/Settings/SettingsMarkdown.h"

#include <QStringList>
#include <cmath>

SettingsAboutCell::SettingsAboutCell(SettingsAboutCellModel model) : m_model(std::move(model))
{
    // Plain text, not markdown: the brand's names are shown as they are.
    const QString text = QStringList{m_model.builtBy, m_model.applicationCopyright,
                                     m_model.contentCopyright, m_model.rights}
                             .join(QLatin1Char('\n'));
    pt::AttributedText attributed(text, SettingsMarkdown::textFont(15), QColor(0xcc, 0xcc, 0xcc));
    attributed.setAlignment(Qt::AlignHCenter);
    m_textNode = std::make_shared<pt::TextNode>();
    m_textNode->setAttributedText(attributed);
    addSubnode(m_textNode);
}

QSizeF SettingsAboutCell::calculateSizeThatFits(const QSizeF &constrainedSize)
{
    // The width comes from the main screen, not from constrainedSize. The text is measured 26
    // points narrower and 60 shorter, then both insets are added back and the result is rounded
    // up. On a 375-point screen, a 200 by 72 text gives a 226 by 132 cell.
    const qreal width = pt::Screen::main().size().width();
    const QSizeF text = m_textNode->measure(QSizeF(width - 26, constrainedSize.height() - 60));
    return {std::ceil(text.width() + 26), std::ceil(text.height() + 60)};
}

void SettingsAboutCell::layout()
{
    const qreal width = pt::Screen::main().size().width();
    m_textNode->setFrame(QRectF(13, 30, width - 26, bounds().height() - 60));
}
