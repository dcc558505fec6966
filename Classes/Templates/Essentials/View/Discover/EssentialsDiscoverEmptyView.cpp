/*
 * Builds the empty state: a wrapping title, a refresh button and an activity indicator in the
 * button's place. A tap on the button calls the delegate's emptyViewRefresh, and the delegate
 * calls startRefresh and stopRefresh around its work, which swap the button for the spinning
 * indicator and back. A view built through the registered factory is styled by awakeFromNib before
 * it is returned. Layout centres the title and button as one block.
 */
#include "Templates/Essentials/View/Discover/EssentialsDiscoverEmptyView.h"

#include "Platform/UI/Button.h"
#include "Platform/UI/Indicators.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Storyboard.h"
#include "Services/Brand/BrandService.h"

namespace {

constexpr qreal kMargin = 20;
constexpr qreal kButtonWidth = 200;
constexpr qreal kButtonHeight = 44;
constexpr qreal kSpacing = 20;

} // namespace

EssentialsDiscoverEmptyView::EssentialsDiscoverEmptyView(QWidget *parent)
    : pt::View(parent), m_titleLabel(new pt::Label(QStringLiteral("No classes yet"), this)),
      m_refreshButton(new pt::Button(QStringLiteral("Refresh"), this)),
      m_activityIndicator(new pt::ActivityIndicator(this))
{
    setObjectName(QStringLiteral("emptyView"));
    setBackgroundColor(Qt::white);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setTextAlignment(Qt::AlignCenter);
    // 0 lets the title wrap onto as many lines as it needs.
    m_titleLabel->setNumberOfLines(0);
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    m_activityIndicator->setObjectName(QStringLiteral("activityIndicator"));
    connect(m_refreshButton, &pt::Button::tapped, this, &EssentialsDiscoverEmptyView::refresh);
}

void EssentialsDiscoverEmptyView::registerInterface()
{
    // The factory ignores its argument; whoever loads the interface sets the parent.
    pt::StoryboardRegistry::shared().registerInterface(interfaceName, [](QObject *) {
        auto view = std::make_unique<EssentialsDiscoverEmptyView>();
        view->awakeFromNib();
        return view;
    });
}

void EssentialsDiscoverEmptyView::awakeFromNib()
{
    const BrandService &brand = BrandService::shared();
    brand.themeButtonWithClass(m_refreshButton, QStringLiteral("primary"));
    brand.themeLabelWithIdentifierWithClass(m_titleLabel, std::nullopt,
                                            QStringLiteral("large_title"));
}

void EssentialsDiscoverEmptyView::refresh()
{
    // With no delegate set, the tap does nothing.
    if (m_delegate)
        m_delegate->emptyViewRefresh();
}

void EssentialsDiscoverEmptyView::startRefresh()
{
    m_activityIndicator->startAnimating();
    m_refreshButton->setHidden(true);
}

void EssentialsDiscoverEmptyView::stopRefresh()
{
    m_activityIndicator->stopAnimating();
    m_refreshButton->setHidden(false);
}

void EssentialsDiscoverEmptyView::layoutSubviews()
{
    const qreal textWidth = std::max<qreal>(0, width() - 2 * kMargin);
    const qreal titleHeight = m_titleLabel->sizeThatFits(QSizeF(textWidth, 0)).height();
    const qreal blockHeight = titleHeight + kSpacing + kButtonHeight;
    // Title and button form one block, centred vertically but never above kMargin: width 320,
    // height 480 and a title 30 high give text 280 wide, a block 94 high and a top of 193.
    const qreal top = std::max<qreal>(kMargin, (height() - blockHeight) / 2);
    m_titleLabel->setFrame(QRectF(kMargin, top, textWidth, titleHeight));
    const qreal buttonTop = top + titleHeight + kSpacing;
    // The button is 200 wide unless the text width is narrower.
    const qreal buttonWidth = std::min(kButtonWidth, textWidth);
    m_refreshButton->setFrame(
        QRectF((width() - buttonWidth) / 2, buttonTop, buttonWidth, kButtonHeight));
    const QSizeF indicator = m_activityIndicator->sizeThatFits({});
    // The indicator is centred where the button sits, so it takes the place of the button that
    // startRefresh hides.
    m_activityIndicator->setFrame(
        QRectF(QPointF((width() - indicator.width()) / 2,
                       buttonTop + (kButtonHeight - indicator.height()) / 2),
               indicator));
}
