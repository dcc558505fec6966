/*
 * Builds one discover tile: an aspect-filled, clipped image view and an activity indicator over a
 * transparent background. setModel stores the model, names the tile for screen readers, shows the
 * placeholder and then starts the artwork load, whose completion fades in only images that came
 * from the network. prepareForReuse cancels that load and restores the placeholder, full alpha, a
 * stopped indicator and no model, so a recycled tile keeps nothing of its last class. Highlighting
 * dims the artwork, and layout stretches the artwork over the bounds with the indicator centred.
 */
#include "Templates/Essentials/View/Discover/EssentialsDiscoverCell.h"

#include "Platform/UI/Accessibility/Accessibility.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Indicators.h"
#include "Templates/Essentials/View/Detail/EssentialsBundleImages.h"

#include <QPointer>

namespace {

// The placeholder cross-dissolves in a tenth of a second, a downloaded image fades from 0 to 1
// over half a second, and a touched tile shows its artwork at half alpha.
constexpr double kPlaceholderTransitionSeconds = 0.1;
constexpr double kNetworkFadeSeconds = 0.5;
constexpr qreal kHighlightedAlpha = 0.5;

} // namespace

EssentialsDiscoverCell::EssentialsDiscoverCell(QWidget *parent)
    : pt::ListCell(cellIdentifier, parent), m_artwork(new pt::ImageView(this)),
      m_progress(new pt::ActivityIndicator(this))
{
    setBackgroundColor(Qt::transparent);
    m_artwork->setObjectName(QStringLiteral("artwork"));
    m_artwork->setContentMode(pt::ImageView::ContentMode::AspectFill);
    m_artwork->setClipsToBounds(true);
    m_progress->setObjectName(QStringLiteral("progress"));
}

void EssentialsDiscoverCell::setModel(const EssentialsDiscoverCellModel &model)
{
    m_model = model;
    setTitle(model.title);
    applyPlaceholderArtwork();
    if (!model.artworkURL.isEmpty()) {
        // A guarded pointer, because the completion may run after the image view is gone; it then
        // does nothing, and so does the fade's block.
        QPointer<pt::ImageView> artwork = m_artwork;
        m_artwork->setImageWithUrl(
            model.artworkURL, EssentialsBundleImages::noImage(),
            [artwork](const QImage &image, bool fromNetwork, const std::optional<pt::Error> &) {
                // Cached artwork appears at once; only a download fades in.
                if (!artwork || image.isNull() || !fromNetwork)
                    return;
                artwork->setAlpha(0);
                pt::Animation::animate(kNetworkFadeSeconds, [artwork] {
                    if (artwork)
                        artwork->setAlpha(1);
                });
            });
    }
    setNeedsLayout();
}

void EssentialsDiscoverCell::setTitle(const QString &title)
{
    if (m_model)
        m_model->title = title;
    // A screen reader hears of a new name only when there is one.
    if (accessibleName() != title)
        pt::Accessibility::setLabel(this, title);
}

void EssentialsDiscoverCell::applyPlaceholderArtwork()
{
    pt::Animation::transitionCrossDissolve(this, kPlaceholderTransitionSeconds, [this] {
        m_artwork->setImage(EssentialsBundleImages::noImage());
    });
}

void EssentialsDiscoverCell::setHighlighted(bool highlighted)
{
    pt::ListCell::setHighlighted(highlighted);
    // 1 restores full alpha when the touch ends; prepareForReuse also sets it, so a tile recycled
    // while dimmed or mid-fade starts opaque.
    m_artwork->setAlpha(highlighted ? kHighlightedAlpha : 1);
}

void EssentialsDiscoverCell::prepareForReuse()
{
    pt::ListCell::prepareForReuse();
    // Cancelled before the placeholder goes in, so a late completion of the old class's load
    // cannot land on the tile once it shows another class.
    m_artwork->cancelImageLoad();
    applyPlaceholderArtwork();
    m_artwork->setAlpha(1);
    m_progress->stopAnimating();
    // Cleared so that a setTitle before the next setModel changes no stale model and only sets the
    // accessible name.
    m_model.reset();
}

void EssentialsDiscoverCell::layoutSubviews()
{
    m_artwork->setFrame(bounds());
    // The indicator keeps its natural size and is centred: a 20 by 20 indicator in a 100 by 150
    // tile sits at (40, 65).
    const QSizeF indicator = m_progress->sizeThatFits({});
    m_progress->setFrame(
        QRectF(QPointF((width() - indicator.width()) / 2, (height() - indicator.height()) / 2),
               indicator));
}
