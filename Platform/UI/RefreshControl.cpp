/*
 * Keeps a pull-to-refresh control's refreshing state and draws it. beginRefreshing and
 * endRefreshing change the flag and emit refreshingChanged only on a real change. pull starts a
 * refresh and then emits valueChanged. RefreshControlView centres a spinner above the title within
 * its own height.
 */
#include "Platform/UI/RefreshControl.h"

#include "Platform/UI/Indicators.h"
#include "Platform/UI/Label.h"

namespace pt {

namespace {

constexpr qreal kTitleHeight = 18;
constexpr qreal kGap = 4;
const QColor kGrey(0x80, 0x80, 0x80);

} // namespace

RefreshControl::RefreshControl(const QString &title, QObject *parent)
    : QObject(parent), m_title(title)
{
}

void RefreshControl::beginRefreshing()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    Q_EMIT refreshingChanged(true);
}

void RefreshControl::endRefreshing()
{
    if (!m_refreshing)
        return;
    m_refreshing = false;
    Q_EMIT refreshingChanged(false);
}

// Because of the early return, valueChanged goes out only for a pull that actually starts a
// refresh, and always after refreshingChanged(true).
void RefreshControl::pull()
{
    if (m_refreshing)
        return;
    beginRefreshing();
    Q_EMIT valueChanged();
}

RefreshControlView::RefreshControlView(RefreshControl *control, QWidget *parent)
    : View(parent), m_title(new Label({}, this)), m_spinner(new ActivityIndicator(this))
{
    setObjectName(QStringLiteral("refreshControl"));
    setUserInteractionEnabled(false);
    QFont font = m_title->font();
    font.setPixelSize(13);
    m_title->setFont(font);
    m_title->setTextColor(kGrey);
    m_title->setTextAlignment(Qt::AlignCenter);
    m_title->setText(control->title());
    m_spinner->setColor(kGrey);
    // The view copies the title and refreshing state only once, here; later changes reach it only
    // through showRefreshing.
    showRefreshing(control->isRefreshing());
}

void RefreshControlView::showRefreshing(bool refreshing)
{
    if (refreshing)
        m_spinner->startAnimating();
    else
        m_spinner->stopAnimating();
    setNeedsLayout();
}

void RefreshControlView::layoutSubviews()
{
    // With a 20-point spinner in the 60-point height, the block is 20 + 4 + 18 = 42, top is 9, and
    // the title's frame starts at 33.
    const QSizeF spinner = m_spinner->sizeThatFits({});
    const qreal block = spinner.height() + kGap + kTitleHeight;
    const qreal top = (height() - block) / 2;
    m_spinner->setFrame(QRectF(QPointF((width() - spinner.width()) / 2, top), spinner));
    // Without the spinner the title sits where it will stay once the refresh starts.
    m_title->setFrame(QRectF(0, top + spinner.height() + kGap, width(), kTitleHeight));
}

} // namespace pt
