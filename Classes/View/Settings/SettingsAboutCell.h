/*
 * Declares the cell that shows a SettingsAboutCellModel's four lines as one centred text node.
 */
#pragma once

#include "Platform/UI/Nodes/CellNode.h"
#include "Platform/UI/Nodes/TextNode.h"
#include "View/Settings/SettingsCellModels.h"

// The about text: four centred lines of plain text.
class SettingsAboutCell : public pt::CellNode
{
public:
    explicit SettingsAboutCell(SettingsAboutCellModel model);
    // The identifier that the builder's about row gives so that this cell is chosen for it.
    static QString cellIdentifier() { return QStringLiteral("SettingsAboutCell"); }

    const SettingsAboutCellModel &model() const { return m_model; }
    pt::TextNode *textNode() const { return m_textNode.get(); }

protected:
    QSizeF calculateSizeThatFits(const QSizeF &constrainedSize) override;
    void layout() override;

private:
    SettingsAboutCellModel m_model;
    std::shared_ptr<pt::TextNode> m_textNode;
};
