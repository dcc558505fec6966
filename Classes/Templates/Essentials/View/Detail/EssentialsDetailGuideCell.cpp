/*
 * Builds the guide row from two themed labels and a bottom separator. setModel stores the model
 * and fills in the glyph and title. fittingHeightForWidth measures the title in the width left
 * after the icon column. layoutContent uses the same margins, so the measured title width and the
 * laid-out one match.
 */
#include "Templates/Essentials/View/Detail/EssentialsDetailGuideCell.h"

#include "Platform/UI/Label.h"
#include "Services/Brand/BrandService.h"
#include "Templates/Essentials/View/Detail/EssentialsDetailRowSeparator.h"

namespace {

const QString kInformationGlyph = QStringLiteral("\u2139");

} // namespace

EssentialsDetailGuideCell::EssentialsDetailGuideCell(QWidget *parent)
    : EssentialsDetailCell(cellIdentifier, parent), m_icon(new pt::Label), m_title(new pt::Label),
      m_line(EssentialsDetailRowSeparator::make(this))
{
    setBackgroundColor(Qt::transparent);
    contentView()->setBackgroundColor(Qt::white);
    const BrandService &brand = BrandService::shared();
    m_icon->setObjectName(QStringLiteral("icon"));
    m_icon->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_icon->setLineBreakMode(pt::LineBreakMode::Clip);
    brand.themeLabelWithIdentifierWithClass(m_icon, QStringLiteral("essentials_detail_guide_icon"),
                                            std::nullopt);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_title->setNumberOfLines(0);
    m_title->setLineBreakMode(pt::LineBreakMode::WordWrap);
    brand.themeLabelWithIdentifierWithClass(
        m_title, QStringLiteral("essentials_detail_guide_title"), std::nullopt);
    contentView()->addSubview(m_icon);
    contentView()->addSubview(m_title);
}

void EssentialsDetailGuideCell::setRowData(const QVariant &data)
{
    if (data.canConvert<EssentialsDetailGuideCellModel>())
        setModel(data.value<EssentialsDetailGuideCellModel>());
}

void EssentialsDetailGuideCell::setModel(const EssentialsDetailGuideCellModel &model)
{
    m_model = model;
    m_icon->setText(kInformationGlyph);
    m_title->setText(model.title);
    setNeedsLayout();
}

qreal EssentialsDetailGuideCell::titleHeightForContentWidth(qreal width) const
{
    // For example, a content width of 300 leaves 250 for the title. An empty title measures 0, so
    // the row falls back to its minimum height.
    const qreal titleWidth = std::max<qreal>(0, width - (kMargin + kIconWidth + kMargin));
    return m_title->text().isEmpty() ? 0 : m_title->sizeThatFits(QSizeF(titleWidth, 0)).height();
}

qreal EssentialsDetailGuideCell::fittingHeightForWidth(qreal width) const
{
    // For example, an 18-point title gives 10 + 18 + 10 = 38, which is raised to 44.
    return std::max(kMinimumHeight,
                    kMargin + titleHeightForContentWidth(contentWidthForWidth(width)) + kMargin);
}

void EssentialsDetailGuideCell::layoutSubviews()
{
    EssentialsDetailCell::layoutSubviews();
    // The separator is placed after the base lays out the content view, across the whole cell
    // size, including the accessory width.
    EssentialsDetailRowSeparator::place(m_line, size());
}

void EssentialsDetailGuideCell::layoutContent()
{
    const QSizeF content = contentView()->size();
    // The icon spans the full content height; the title is inset by kMargin above and below,
    // matching how it was measured.
    m_icon->setFrame(QRectF(kMargin, 0, kIconWidth, content.height()));
    const qreal titleX = kMargin + kIconWidth + kMargin;
    m_title->setFrame(QRectF(titleX, kMargin, std::max<qreal>(0, content.width() - titleX),
                             std::max<qreal>(0, content.height() - 2 * kMargin)));
}
