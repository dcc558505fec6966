#pragma once

#include "Platform/UI/Nodes/CellNode.h"
#include "Platform/UI/Nodes/TextNode.h"
#include "Platform/UI/TextImport.h"
#include "View/Settings/SettingsCellModels.h"
#include "View/Settings/SettingsSwitchNode.h"

// A text with a switch at the right end; the switch runs the row's action.
class SettingsSwitchCell : public pt::CellNode
{
public:
    explicit SettingsSwitchCell(SettingsSwitchCellModel model);
    static QString cellIdentifier() { return QStringLiteral("SettingsSwitchCell"); }

    const SettingsSwitchCellModel &model() const { return m_model; }
    pt::TextNode *title() const { return m_title.get(); }
    SettingsSwitchNode *switchNode() const { return m_switchNode.get(); }
    qreal row1CellSize() const { return m_row1CellSize; }
    qreal row1RequiredHeight() const { return m_row1RequiredHeight; }

    static pt::MarkdownRenderer parserWithTextColorIsText(const QColor &color, bool isText);

    // The member toggled the switch: the row's action gets its new state, on the main thread.
    void switchChanged();

protected:
    QSizeF calculateSizeThatFits(const QSizeF &constrainedSize) override;
    void layout() override;

private:
    SettingsSwitchCellModel m_model;
    std::shared_ptr<pt::TextNode> m_title;
    std::shared_ptr<SettingsSwitchNode> m_switchNode;
    qreal m_row1CellSize = 0;
    qreal m_row1RequiredHeight = 0;
};
