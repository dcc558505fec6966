/*
 * Declares the cell that shows a SettingsButtonCellModel's title as markdown text in one text
 * node.
 */
#pragma once

#include "Platform/UI/Nodes/CellNode.h"
#include "Platform/UI/Nodes/TextNode.h"
#include "Platform/UI/TextImport.h"
#include "View/Settings/SettingsCellModels.h"

// A title centred on the screen's width.
class SettingsButtonCell : public pt::CellNode
{
public:
    explicit SettingsButtonCell(SettingsButtonCellModel model);
    static QString cellIdentifier() { return QStringLiteral("SettingsButtonCell"); }

    const SettingsButtonCellModel &model() const { return m_model; }
    pt::TextNode *textNode() const { return m_textNode.get(); }

    // Hands out the markdown renderer that SettingsMarkdown builds for a colour and a text flag.
    // The constructor asks it for dark grey text.
    static pt::MarkdownRenderer parserWithTextColorIsText(const QColor &color, bool isText);

protected:
    QSizeF calculateSizeThatFits(const QSizeF &constrainedSize) override;
    void layout() override;

private:
    SettingsButtonCellModel m_model;
    std::shared_ptr<pt::TextNode> m_textNode;
};
