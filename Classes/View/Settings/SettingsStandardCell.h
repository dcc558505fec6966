#pragma once

#include "Platform/UI/Nodes/CellNode.h"
#include "Platform/UI/Nodes/TextNode.h"
#include "Platform/UI/TextImport.h"
#include "View/Settings/SettingsCellModels.h"

// A text with an icon at the right end, on a grid of twelve columns.
class SettingsStandardCell : public pt::CellNode
{
public:
    explicit SettingsStandardCell(SettingsStandardCellModel model);
    static QString cellIdentifier() { return QStringLiteral("SettingsStandardCell"); }

    const SettingsStandardCellModel &model() const { return m_model; }
    pt::TextNode *title() const { return m_title.get(); }
    pt::TextNode *disclosure() const { return m_disclosure.get(); }
    qreal row1CellSize() const { return m_row1CellSize; }
    qreal row1RequiredHeight() const { return m_row1RequiredHeight; }

    static pt::MarkdownRenderer parserWithTextColorIsText(const QColor &color, bool isText);

    // The grid's column on a screen of that width, and the row's height for a text height:
    // shared with the switch cell.
    static qreal columnWidth(qreal screenWidth);
    static qreal rowHeight(qreal textHeight);
    // The text's width: eleven columns beside an icon, twelve without one.
    static qreal textWidth(qreal column, const QString &rightIcon);

protected:
    QSizeF calculateSizeThatFits(const QSizeF &constrainedSize) override;
    void layout() override;

private:
    SettingsStandardCellModel m_model;
    std::shared_ptr<pt::TextNode> m_title;
    std::shared_ptr<pt::TextNode> m_disclosure;
    qreal m_row1CellSize = 0;
    qreal m_row1RequiredHeight = 0;
};
