/*
 * Sizes the content view to the cell's height and to its width minus the disclosure indicator,
 * never below zero, then lets the subclass place its children.
 */
#include "Templates/Essentials/View/Detail/EssentialsDetailCell.h"

EssentialsDetailCell::EssentialsDetailCell(const QString &reuseIdentifier, QWidget *parent)
    : pt::ListCell(reuseIdentifier, parent), m_contentView(new pt::View(this))
{
    m_contentView->setObjectName(QStringLiteral("contentView"));
}

qreal EssentialsDetailCell::contentWidthForWidth(qreal width) const
{
    const qreal accessoryWidth =
        accessory() == Accessory::DisclosureIndicator ? kAccessoryWidth : 0;
    return std::max<qreal>(0, width - accessoryWidth);
}

void EssentialsDetailCell::layoutSubviews()
{
    m_contentView->setFrame(QRectF(0, 0, contentWidthForWidth(width()), height()));
    layoutContent();
}
