/*
 * Builds a header button in a fixed order: first the labels and line are created, then added as
 * subviews, then themed. After that, both labels are restyled each time the highlighted state
 * changes. The caption constructor delegates to the plain one, so the labels exist before their
 * texts are set, and it uses the caption as the accessible name.
 */
#include "Templates/Essentials/View/Detail/EssentialsDetailHeaderButton.h"

#include "Services/Brand/BrandService.h"

EssentialsDetailHeaderButton::EssentialsDetailHeaderButton(QWidget *parent) : pt::Button({}, parent)
{
    build();
}

EssentialsDetailHeaderButton::EssentialsDetailHeaderButton(const QString &caption,
                                                           const QString &icon, QWidget *parent)
    : EssentialsDetailHeaderButton(parent)
{
    m_textLabel->setText(caption);
    m_iconLabel->setText(icon);
    setAccessibleName(caption);
}

void EssentialsDetailHeaderButton::build()
{
    buildViews();
    buildViewHierarchy();
    applyTheme();
    connect(this, &pt::Button::highlightedChanged, this,
            &EssentialsDetailHeaderButton::applyHighlight);
}

void EssentialsDetailHeaderButton::buildViews()
{
    m_iconLabel = new pt::Label;
    m_iconLabel->setObjectName(QStringLiteral("iconLabel"));
    m_textLabel = new pt::Label;
    m_textLabel->setObjectName(QStringLiteral("textLabel"));
    m_line = new pt::View;
    m_line->setObjectName(QStringLiteral("line"));
}

void EssentialsDetailHeaderButton::buildViewHierarchy()
{
    addSubview(m_iconLabel);
    addSubview(m_textLabel);
    addSubview(m_line);
}

void EssentialsDetailHeaderButton::applyTheme()
{
    setBackgroundColor(Qt::transparent);
    QColor lineColour(Qt::white);
    // The bottom line is white at 30% opacity.
    lineColour.setAlphaF(0.3f);
    m_line->setBackgroundColor(lineColour);
    m_iconLabel->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_textLabel->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Starts in the unpressed style, so both labels are themed before any press.
    applyHighlight(false);
}

void EssentialsDetailHeaderButton::applyHighlight(bool highlighted)
{
    const BrandService &brand = BrandService::shared();
    // A press switches both labels to the "_highlighted" variants of their theme classes.
    brand.themeLabelWithIdentifierWithClass(m_textLabel, std::nullopt,
                                            highlighted ? QStringLiteral("transparent_highlighted")
                                                        : QStringLiteral("transparent"));
    brand.themeLabelWithIdentifierWithClass(m_iconLabel, std::nullopt,
                                            highlighted
                                                ? QStringLiteral("transparent_icon_highlighted")
                                                : QStringLiteral("transparent_icon"));
}

void EssentialsDetailHeaderButton::layoutSubviews()
{
    pt::Button::layoutSubviews();
    // The icon is a square as tall as the button. For a 200 by 44 button, the icon covers 0 to 44,
    // the text starts at 44 with width 146, and the line sits at y 43.
    const qreal side = height();
    m_iconLabel->setFrame(QRectF(0, 0, side, side));
    m_textLabel->setFrame(
        QRectF(side, 0, std::max<qreal>(0, width() - side - kTextTrailingInset), height()));
    m_line->setFrame(QRectF(0, height() - 1, width(), 1));
}
