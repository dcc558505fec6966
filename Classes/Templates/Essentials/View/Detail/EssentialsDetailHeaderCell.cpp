/*
 * Builds and lays out the class detail header row: artwork on the left, a right column with title,
 * duration and up to three header buttons stacked from its bottom, and below both a full-width
 * Sync area where the Sync button, the Play button and the loading shimmer share one frame.
 * setModel copies the model into labels and visibility flags and only marks the cell for layout.
 * framesForWidth then derives every rectangle from the model and the measured label text, and both
 * fittingHeightForWidth and layoutContent call it, so the measured height and the laid-out height
 * agree. Progress and sync status arrive later through updateProgress and updateSyncStatus, which
 * both end in updateSyncButton. Taps go to the delegate when one is set.
 */
#include "Templates/Essentials/View/Detail/EssentialsDetailHeaderCell.h"

#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Indicators.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/LoadingHighlightView.h"
#include "Platform/UI/Screen.h"
#include "Services/Brand/BrandService.h"
#include "Templates/Essentials/View/Detail/EssentialsBundleImages.h"
#include "Templates/Essentials/View/Detail/EssentialsClassDetailDelegate.h"
#include "Templates/Essentials/View/Detail/EssentialsDetailHeaderButton.h"
#include "Utility/PTTranslationService.h"

namespace {

// Gap in points between the activity indicator and the loading label, used when sizing the centred
// loading group.
constexpr qreal kLoadingSpacing = 10;
// Height of the progress bar drawn along the top edge of the Sync button.
constexpr qreal kProgressHeight = 2;

// Sets the object name and returns the same view, so each member can be created, named and stored
// in a single initializer-list entry.
template <typename T> T *named(T *view, const char *name)
{
    view->setObjectName(QString::fromLatin1(name));
    return view;
}

qreal textHeight(const pt::Label *label, qreal width)
{
    // A label with no text takes no height at all; otherwise it takes its height when wrapped to
    // the given width.
    return label->text().isEmpty() ? 0 : label->sizeThatFits(QSizeF(width, 0)).height();
}

} // namespace

// Rectangles produced by framesForWidth. artwork, right and sync are in content-view coordinates;
// title, duration and the button frames are relative to the right column view. height is the full
// content height, including the bottom margin.
struct EssentialsDetailHeaderCell::Frames
{
    QRectF artwork;
    QRectF right;
    QRectF title;                                                 // in the right column
    QRectF duration;                                              // in the right column
    // Only the shown buttons, bottom one first.
    QList<QPair<EssentialsDetailHeaderButton *, QRectF>> buttons; // in the right column
    QRectF sync;
    qreal height = 0;
};

EssentialsDetailHeaderCell::EssentialsDetailHeaderCell(QWidget *parent)
    : EssentialsDetailCell(cellIdentifier, parent), m_artwork(named(new pt::ImageView, "artwork")),
      m_loadingShimmer(named(new pt::LoadingHighlightView, "loadingShimmer")),
      m_loadingContainer(named(new pt::View, "loadingContainer")),
      m_loadingAlignment(named(new pt::View, "loadingAlignment")),
      m_loadingIndicator(named(new pt::ActivityIndicator, "loadingIndicator")),
      m_loadingLabel(
          named(new pt::Label(PTTranslationService::translate(QStringLiteral("Loading"))),
                "loadingLabel")),
      m_rightLayoutView(named(new pt::View, "rightLayoutView")),
      m_title(named(new pt::Label, "title")), m_duration(named(new pt::Label, "duration")),
      m_share(
          named(new EssentialsDetailHeaderButton(QStringLiteral("Share"), QStringLiteral("\uEE00")),
                "share")),
      m_playlist(named(
          new EssentialsDetailHeaderButton(QStringLiteral("Playlist"), QStringLiteral("\u266B")),
          "playlist")),
      m_watch(named(new EssentialsDetailHeaderButton(QStringLiteral("Watch"),
                                                     QString::fromUcs4(U"\U0001F4F9")),
                    "watch")),
      m_sync(named(new pt::Button(QStringLiteral("Sync")), "sync")),
      m_play(named(new pt::Button(QStringLiteral("Play")), "play")),
      m_progress(named(new pt::ProgressView, "progress"))
{
    setBackgroundColor(Qt::transparent);
    contentView()->setBackgroundColor(Qt::transparent);
    const BrandService &brand = BrandService::shared();

    // Aspect-fill with clipping fills the 1 : 1.5 artwork frame without drawing past its edges.
    m_artwork->setContentMode(pt::ImageView::ContentMode::AspectFill);
    m_artwork->setClipsToBounds(true);
    m_artwork->setImage(EssentialsBundleImages::discoverPlaceholder());

    // This bordered box is what the shimmer animates. It holds the centred indicator and label.
    m_loadingContainer->setCornerRadius(4);
    m_loadingContainer->setBorderWidth(1);
    QColor border(Qt::white);
    border.setAlphaF(0.3f);
    m_loadingContainer->setBorderColor(border);
    m_loadingIndicator->setColor(Qt::white);
    m_loadingLabel->setTextAlignment(Qt::AlignCenter);
    brand.themeLabelWithIdentifierWithClass(
        m_loadingLabel, QStringLiteral("essentials_detail_loading_message"), std::nullopt);
    m_loadingShimmer->setBeginFadeDuration(0.3);
    m_loadingShimmer->setHighlightOpacity(0.3);
    m_loadingShimmer->setSpeed(100);
    m_loadingShimmer->setPauseDuration(0.4);

    // Neither label has a line limit, so their heights measured in framesForWidth grow with the
    // text.
    for (pt::Label *label : {m_title, m_duration}) {
        label->setNumberOfLines(0);
        label->setLineBreakMode(pt::LineBreakMode::WordWrap);
    }
    brand.themeLabelWithIdentifierWithClass(
        m_title, QStringLiteral("essentials_detail_header_title"), std::nullopt);
    brand.themeLabelWithIdentifierWithClass(
        m_duration, QStringLiteral("essentials_detail_header_duration"), std::nullopt);

    brand.themeButtonWithClass(m_sync, QStringLiteral("secondary"));
    brand.themeButtonWithClass(m_play, QStringLiteral("primary"));
    // Play starts hidden. setModel later decides Sync and Play visibility from showSync, showPlay
    // and loading.
    m_play->setHidden(true);
    // The tint is set only when the brand supplies a primary color; otherwise the progress view
    // keeps its own.
    if (const auto primary = brand.primaryColor())
        m_progress->setProgressTintColor(*primary);
    m_progress->setHidden(true);

    connect(m_sync, &pt::Button::tapped, this, &EssentialsDetailHeaderCell::syncTapped);
    connect(m_play, &pt::Button::tapped, this, &EssentialsDetailHeaderCell::playTapped);
    // The Playlist header button goes to the same handler as Play, so the delegate's play() serves
    // both.
    connect(m_playlist, &pt::Button::tapped, this, &EssentialsDetailHeaderCell::playTapped);
    connect(m_share, &pt::Button::tapped, this, &EssentialsDetailHeaderCell::shareTapped);
    connect(m_watch, &pt::Button::tapped, this, &EssentialsDetailHeaderCell::watchTapped);

    // The view tree, in this order, so that later views lie above earlier ones.
    pt::View *content = contentView();
    content->addSubview(m_artwork);
    m_loadingAlignment->addSubview(m_loadingIndicator);
    m_loadingAlignment->addSubview(m_loadingLabel);
    m_loadingContainer->addSubview(m_loadingAlignment);
    // The shimmer takes the container as its content view rather than as a plain subview.
    m_loadingShimmer->setContentView(m_loadingContainer);
    content->addSubview(m_loadingShimmer);
    for (pt::View *view :
         std::initializer_list<pt::View *>{m_title, m_duration, m_share, m_playlist, m_watch})
        m_rightLayoutView->addSubview(view);
    content->addSubview(m_rightLayoutView);
    // Progress is a child of the Sync button, so its frame in layoutContent is relative to the
    // button and it moves and hides with it.
    m_sync->addSubview(m_progress);
    content->addSubview(m_sync);
    content->addSubview(m_play);

    // Until a model arrives the header shows nothing but its artwork placeholder.
    for (QWidget *view :
         std::initializer_list<QWidget *>{m_loadingShimmer, m_share, m_playlist, m_watch, m_sync})
        view->setHidden(true);
}

EssentialsDetailHeaderCell::~EssentialsDetailHeaderCell() = default;

void EssentialsDetailHeaderCell::setDelegate(EssentialsClassDetailDelegate *delegate)
{
    // The delegate is stored as given, not owned. Setting null skips the headerCellReference call.
    m_delegate = delegate;
    if (m_delegate)
        m_delegate->headerCellReference(this);
}

void EssentialsDetailHeaderCell::setRowData(const QVariant &data)
{
    // Data of any other type is ignored, and the current model and views stay as they are.
    if (data.canConvert<EssentialsDetailHeaderCellModel>())
        setModel(data.value<EssentialsDetailHeaderCellModel>());
}

void EssentialsDetailHeaderCell::setModel(const EssentialsDetailHeaderCellModel &model)
{
    m_model = model;
    // noImage is passed as the fallback image for the URL load.
    m_artwork->setImageWithUrl(model.artworkURL, EssentialsBundleImages::noImage());
    m_title->setText(model.title);
    m_duration->setText(model.duration);

    const std::initializer_list<std::pair<EssentialsDetailHeaderButton *, bool>> headerButtons{
        {m_share, model.showShare}, {m_playlist, model.showPlaylist}, {m_watch, model.showWatch}};
    // A hidden button is also made non-interactive, so both follow the same model flag.
    for (const auto &[button, shown] : headerButtons) {
        button->setUserInteractionEnabled(shown);
        button->setHidden(!shown);
    }
    // Only the caption depends on playlistIsOpen. Because the model's hash and equality ignore it,
    // a mode change alone does not replace the row.
    m_playlist->textLabel()->setText(model.playlistIsOpen ? QStringLiteral("Playlist")
                                                          : QStringLiteral("Play"));
    m_playlist->setAccessibleName(m_playlist->textLabel()->text());

    // While loading, Sync and Play are both hidden and the shimmer fills the Sync area instead.
    // For example, showSync true with loading true keeps Sync hidden.
    m_sync->setHidden(!(model.showSync && !model.loading));
    m_play->setHidden(!(model.showPlay && !model.loading));
    // Rebuilds the caption from the new model's syncing flag and the progress already shown.
    updateSyncButton();

    m_loadingShimmer->setHidden(!model.loading);
    m_loadingShimmer->setHighlighting(model.loading);
    if (model.loading)
        m_loadingIndicator->startAnimating();
    else
        m_loadingIndicator->stopAnimating();
    // Frames depend on the new text and flags, so the cell is only marked dirty here;
    // layoutContent recomputes everything.
    setNeedsLayout();
}

void EssentialsDetailHeaderCell::updateProgress(float fraction)
{
    // Growth below 1 slides; a jump to 1 (or back) is shown at once.
    const bool animated = (fraction < 1.0f) == (m_progress->progress() < fraction);
    // Examples: 0.2 to 0.5 animates; 0.5 to 1 jumps; 1 to 0 jumps; 0.5 to 0.3 also jumps, because
    // a decrease below 1 fails the test.
    m_progress->setProgress(fraction, animated);
    // This shows the bar for any positive fraction, but updateSyncButton below hides it again
    // whenever the button is active.
    if (fraction > 0)
        m_progress->setHidden(false);
    updateSyncButton();
}

void EssentialsDetailHeaderCell::updateSyncStatus(bool syncing)
{
    // Without a model the flag has nowhere to be kept, so the button is rebuilt as not syncing.
    if (m_model)
        m_model->syncing = syncing;
    updateSyncButton();
}

void EssentialsDetailHeaderCell::updateSyncButton()
{
    const bool syncing = m_model && m_model->syncing;
    const float done = m_progress->progress();
    QString caption = QStringLiteral("Sync");
    bool active = true;
    // There are three states. Syncing with no progress shows Waiting. Syncing with progress
    // between 0 and 1 shows Syncing. Anything else, including syncing with progress at 1, shows
    // Sync. Only Sync is tappable, and the progress bar is visible exactly when the button is
    // disabled.
    if (syncing && done == 0.0f) {
        caption = QStringLiteral("Waiting");
        active = false;
    } else if (syncing && done < 1.0f) {
        caption = QStringLiteral("Syncing");
        active = false;
    }
    m_sync->setTitle(caption, pt::ControlState::Normal);
    m_sync->setAccessibleName(caption);
    m_sync->setUserInteractionEnabled(active);
    m_progress->setHidden(active);
}

qreal EssentialsDetailHeaderCell::screenWidth() const
{
    // The main screen's width is read once and cached in the mutable member, so the artwork size
    // does not follow later screen changes.
    if (!m_screenWidth)
        m_screenWidth = pt::Screen::main().size().width();
    return *m_screenWidth;
}

EssentialsDetailHeaderCell::Frames EssentialsDetailHeaderCell::framesForWidth(qreal width) const
{
    Frames frames;
    // Example: with a screen width of 375, the artwork is 125 × 187.5 at (10, 10), ending at y
    // 197.5. The right column then starts at x 155.
    const qreal artworkWidth = screenWidth() / 3;
    frames.artwork = QRectF(kMargin, kMargin, artworkWidth, 1.5 * artworkWidth);

    const qreal rightX = frames.artwork.right() + kArtworkSpacing;
    const qreal rightWidth = std::max<qreal>(0, width - rightX);
    const qreal textWidth = std::max<qreal>(0, rightWidth - kMargin);
    const qreal titleHeight = textHeight(m_title, textWidth);
    const qreal durationHeight = textHeight(m_duration, textWidth);
    frames.title = QRectF(0, 0, textWidth, titleHeight);
    frames.duration = QRectF(0, titleHeight, textWidth, durationHeight);

    // From the bottom of the column up: Watch, Playlist, Share.
    QList<EssentialsDetailHeaderButton *> placed;
    if (m_model) {
        const std::initializer_list<std::pair<EssentialsDetailHeaderButton *, bool>> order{
            {m_watch, m_model->showWatch},
            {m_playlist, m_model->showPlaylist},
            {m_share, m_model->showShare}};
        for (const auto &[button, shown] : order) {
            if (shown)
                placed.append(button);
        }
    }
    // Example: title 40 plus duration 20, with two buttons, gives 60 + 10 + 80 = 150. With the
    // artwork above, syncTop is max(197.5, 160) + 10 = 207.5.
    qreal columnHeight = titleHeight + durationHeight;
    if (!placed.isEmpty())
        columnHeight += kMargin + placed.size() * kHeaderButtonHeight;

    // The Sync area starts 10 below whichever ends lower, the artwork or the right column;
    // the column then reaches down to 10 above it, its buttons standing on its bottom.
    const qreal syncTop = std::max(frames.artwork.bottom(), kMargin + columnHeight) + kMargin;
    // The column runs from the top margin to 10 above syncTop (187.5 high in the example), so it
    // can be taller than its content and the buttons sit at its bottom.
    frames.right = QRectF(rightX, kMargin, rightWidth, syncTop - kMargin - kMargin);
    qreal bottom = frames.right.height();
    for (EssentialsDetailHeaderButton *button : std::as_const(placed)) {
        // Each button takes the 40-point slot just above the previous one. In the example the
        // slots are 147.5 to 187.5, then 107.5 to 147.5.
        frames.buttons.append(
            {button, QRectF(0, bottom - kHeaderButtonHeight, rightWidth, kHeaderButtonHeight)});
        bottom -= kHeaderButtonHeight;
    }

    // With no model, or with none of loading, Play or Sync set, the Sync area has height 0 and the
    // cell ends 10 below syncTop.
    const bool syncAreaShown =
        m_model && (m_model->loading || m_model->showPlay || m_model->showSync);
    frames.sync = QRectF(kMargin, syncTop, std::max<qreal>(0, width - 2 * kMargin),
                         syncAreaShown ? kSyncAreaHeight : 0);
    // Example: 207.5 + 44 + 10 gives a content height of 261.5.
    frames.height = frames.sync.bottom() + kMargin;
    return frames;
}

qreal EssentialsDetailHeaderCell::fittingHeightForWidth(qreal width) const
{
    // Converts the cell width to a content width through the base class, so measuring uses the
    // same width as layoutContent.
    return framesForWidth(contentWidthForWidth(width)).height;
}

QList<EssentialsDetailHeaderButton *> EssentialsDetailHeaderCell::placedHeaderButtons() const
{
    QList<EssentialsDetailHeaderButton *> placed;
    // Frames are recomputed from the current content width and model rather than read from a
    // stored layout.
    for (const auto &entry : framesForWidth(contentView()->width()).buttons)
        placed.append(entry.first);
    return placed;
}

void EssentialsDetailHeaderCell::layoutContent()
{
    const Frames frames = framesForWidth(contentView()->width());
    m_artwork->setFrame(frames.artwork);
    m_rightLayoutView->setFrame(frames.right);
    m_title->setFrame(frames.title);
    m_duration->setFrame(frames.duration);
    // All three buttons are cleared first, so a button the model dropped does not keep its old
    // frame; the placed ones then get theirs.
    for (EssentialsDetailHeaderButton *button : {m_share, m_playlist, m_watch})
        button->setFrame(QRectF());
    for (const auto &[button, frame] : frames.buttons)
        button->setFrame(frame);

    // Sync, Play and the shimmer share one rectangle; their hidden flags decide which one shows.
    m_sync->setFrame(frames.sync);
    m_play->setFrame(frames.sync);
    m_loadingShimmer->setFrame(frames.sync);
    m_progress->setFrame(QRectF(0, 0, frames.sync.width(), kProgressHeight));

    // The indicator and label form a group centred across the Sync area. For example, indicator 20
    // plus spacing 10 plus label 60 gives 90, which in a width of 355 starts at x 132.5. The
    // indicator is centred vertically and the label fills the full height.
    const QSizeF indicator = m_loadingIndicator->sizeThatFits({});
    const qreal labelWidth = m_loadingLabel->sizeThatFits({}).width();
    const qreal alignmentWidth = indicator.width() + kLoadingSpacing + labelWidth;
    m_loadingAlignment->setFrame(QRectF((frames.sync.width() - alignmentWidth) / 2, 0,
                                        alignmentWidth, frames.sync.height()));
    m_loadingIndicator->setFrame(QRectF(0, (frames.sync.height() - indicator.height()) / 2,
                                        indicator.width(), indicator.height()));
    m_loadingLabel->setFrame(
        QRectF(indicator.width() + kLoadingSpacing, 0, labelWidth, frames.sync.height()));
}

// Each tap handler does nothing while no delegate is set.
void EssentialsDetailHeaderCell::shareTapped()
{
    if (m_delegate)
        m_delegate->share();
}

void EssentialsDetailHeaderCell::playTapped()
{
    if (m_delegate)
        m_delegate->play();
}

void EssentialsDetailHeaderCell::watchTapped()
{
    if (m_delegate)
        m_delegate->watch();
}

void EssentialsDetailHeaderCell::syncTapped()
{
    if (m_delegate)
        m_delegate->sync();
}
