#pragma once

#include "Platform/UI/Nodes/CellNode.h"
#include "View/Settings/SettingsCellModels.h"

// Spacing between groups of rows: a hairline (thin), or 22 points with a hairline at its top
// and its bottom (tall).
class SettingsDividerCell : public pt::CellNode
{
public:
    explicit SettingsDividerCell(SettingsDividerCellModel model);
    static QString cellIdentifier() { return QStringLiteral("SettingsDividerCell"); }

    const SettingsDividerCellModel &model() const { return m_model; }
    pt::DisplayNode *topLine() const { return m_topLine.get(); }
    pt::DisplayNode *bottomLine() const { return m_bottomLine.get(); }

protected:
    QSizeF calculateSizeThatFits(const QSizeF &constrainedSize) override;
    void layout() override;

private:
    SettingsDividerCellModel m_model;
    std::shared_ptr<pt::DisplayNode> m_topLine;
    std::shared_ptr<pt::DisplayNode> m_bottomLine;
};
