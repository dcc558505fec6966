/*
 * Declares the guide row cell and the constants its measurement and layout share: the margin used
 * on both sides of the icon and above and below the title, the icon column width, and the minimum
 * row height.
 */
#pragma once

#include "Templates/Essentials/View/Detail/EssentialsDetailCell.h"
#include "Templates/Essentials/View/Detail/EssentialsDetailGuideCellModel.h"

#include <optional>

namespace pt {
class Label;
}

// The guide row: an information glyph and the guide's title, a separator along the bottom.
class EssentialsDetailGuideCell : public EssentialsDetailCell
{
    Q_OBJECT

public:
    static inline const QString cellIdentifier = QStringLiteral("EssentialsDetailGuideCell");
    static constexpr qreal kMargin = 10;
    static constexpr qreal kIconWidth = 30;
    static constexpr qreal kMinimumHeight = 44;

    explicit EssentialsDetailGuideCell(QWidget *parent = nullptr);

    const std::optional<EssentialsDetailGuideCellModel> &model() const { return m_model; }
    void setModel(const EssentialsDetailGuideCellModel &model);
    void setRowData(const QVariant &data) override;
    qreal fittingHeightForWidth(qreal width) const override;

    pt::Label *icon() const { return m_icon; }
    pt::Label *title() const { return m_title; }
    pt::View *line() const { return m_line; }

protected:
    void layoutSubviews() override;
    void layoutContent() override;

private:
    qreal titleHeightForContentWidth(qreal width) const;

    // Empty until setModel runs or setRowData receives a guide model.
    std::optional<EssentialsDetailGuideCellModel> m_model;
    pt::Label *m_icon;
    pt::Label *m_title;
    pt::View *m_line;
};
