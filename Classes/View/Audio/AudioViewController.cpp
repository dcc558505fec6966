/*
 * Builds and drives the player screen. viewDidLoad creates the background, ring slider, labels and
 * buttons and wires their signals. Each viewWillAppear resets the controls, themes them, requests
 * the artwork and subscribes to the audio service, whose notices and queue signal all land in
 * updateView. viewWillDisappear ends any held skip and releases those subscriptions.
 * m_audioService is only set in viewDidLoad, so every handler relies on the view having loaded;
 * slider moves only seek while m_seeking is set, between a touch-down and its touch-up.
 */
#include "View/Audio/AudioViewController.h"

#include "Platform/UI/Button.h"
#include "Platform/UI/CircularSlider.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Services/Audio/AudioService.h"
#include "Services/Brand/BrandService.h"
#include "Utility/PTTranslationService.h"
#include "Utility/PulsetideUtility.h"
#include "View/Audio/AudioDock.h"
#include "View/Audio/PlayerArtwork.h"
#include "View/Audio/PlayerTexts.h"

#include <cmath>

namespace {

// The play button shows the pause glyph while the service is playing and the play glyph otherwise;
// updateView picks between them with playing().
const QString kPauseGlyph = QStringLiteral("║");
const QString kPlayGlyph = QStringLiteral("▶");

} // namespace

AudioViewController::AudioViewController(QObject *parent)
    : pt::ViewController(parent), m_artwork(this)
{
    setObjectName(QStringLiteral("AudioViewController"));
}

AudioViewController::~AudioViewController() = default;

void AudioViewController::viewDidLoad()
{
    m_audioService = &AudioService::shared();
    auto *root = qobject_cast<pt::View *>(view());
    root->setBackgroundColor(Qt::black);

    m_background = new pt::ImageView;
    m_background->setObjectName(QStringLiteral("background"));
    m_background->setContentMode(pt::ImageView::ContentMode::AspectFill);
    m_background->setClipsToBounds(true);
    // What shows until the artwork arrives, and stays when there is none: the dark
    // placeholder, under which the white texts stay readable.
    m_artwork.showPlaceholder(
        [this](const QImage &image) {
            // The placeholder can be handed over later, once blurred, so the QPointer is checked
            // in case the background has been destroyed by then.
            if (m_background)
                m_background->setImage(image);
        },
        ArtworkBackground::Placeholder::Player);
    root->addSubview(m_background);

    m_slider = new pt::CircularSlider;
    m_slider->setObjectName(QStringLiteral("slider"));
    m_slider->setAccessibleName(
        PTTranslationService::translate(QStringLiteral("audio.player.position")));
    root->addSubview(m_slider);

    // Every label is centred and added to the root; the raw pointer it returns is kept in a
    // QPointer member.
    auto makeLabel = [root](const QString &name) {
        auto *label = new pt::Label;
        label->setObjectName(name);
        label->setTextAlignment(Qt::AlignCenter);
        root->addSubview(label);
        return label;
    };
    m_trackTime = makeLabel(QStringLiteral("trackTime"));
    // Over the middle of the ring: touches there still reach the ring.
    m_trackTime->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_trackTitle = makeLabel(QStringLiteral("trackTitle"));
    // The title may wrap to three lines; viewDidLayoutSubviews measures its height, and updateView
    // asks for a new layout whenever the text changes.
    m_trackTitle->setNumberOfLines(3);
    m_subtitle = makeLabel(QStringLiteral("subtitle"));

    auto makeButton = [root](const QString &name, const QString &glyph, const QString &meaningKey) {
        auto *button = new pt::Button(glyph);
        button->setObjectName(name);
        button->setAccessibleName(PTTranslationService::translate(meaningKey));
        root->addSubview(button);
        return button;
    };
    m_prev = makeButton(QStringLiteral("prev"), QStringLiteral("⏮"),
                        QStringLiteral("audio.player.previous"));
    // Play starts with the pause glyph; updateView corrects it once the service reports its state.
    m_play = makeButton(QStringLiteral("play"), kPauseGlyph, QStringLiteral("audio.player.pause"));
    m_next = makeButton(QStringLiteral("next"), QStringLiteral("⏭"),
                        QStringLiteral("audio.player.next"));

    connect(m_play, &pt::Button::tapped, this, &AudioViewController::playTapped);
    connect(m_prev, &pt::Button::tapped, this, &AudioViewController::prevTapped);
    connect(m_next, &pt::Button::tapped, this, &AudioViewController::nextTapped);
    // A press held for a second seeks instead of skipping.
    m_prev->setLongPressInterval(kHoldMilliseconds);
    m_next->setLongPressInterval(kHoldMilliseconds);
    // Began and Ended map onto the service's seek begin and end calls; Cancelled is only sent from
    // viewWillDisappear.
    connect(m_prev, &pt::Button::longPressBegan, this, [this] { prevHeld(HoldPhase::Began); });
    connect(m_prev, &pt::Button::longPressEnded, this, [this] { prevHeld(HoldPhase::Ended); });
    connect(m_next, &pt::Button::longPressBegan, this, [this] { nextHeld(HoldPhase::Began); });
    connect(m_next, &pt::Button::longPressEnded, this, [this] { nextHeld(HoldPhase::Ended); });

    // valueChanged runs seek() for any slider move; m_seeking, set between touch-down and
    // touch-up, decides whether the service actually seeks.
    connect(m_slider, &pt::CircularSlider::valueChanged, this, &AudioViewController::seek);
    connect(m_slider, &pt::CircularSlider::touchDown, this, &AudioViewController::startSeeking);
    connect(m_slider, &pt::CircularSlider::touchUpInside, this,
            &AudioViewController::finishSeeking);
    // Release outside the ring must also clear m_seeking, or later refreshes of the slider would
    // keep seeking the player.
    connect(m_slider, &pt::CircularSlider::touchUpOutside, this,
            &AudioViewController::finishSeeking);
}

void AudioViewController::viewWillAppear(bool animated)
{
    showAudioDock();
    BrandService::shared().themeNavigationAnimatedWithIdentifierWithClass(
        navigationController(), animated, std::nullopt, QStringLiteral("transparent"));
    // The screen starts at 0:00 with the pause glyph and an empty 0 to 0 range until the first
    // updateView fills in the track.
    m_trackTime->setText(QStringLiteral("0:00"));
    m_play->setTitle(kPauseGlyph);
    qobject_cast<pt::View *>(view())->setClipsToBounds(true);

    m_slider->setHandleType(pt::CircularSlider::HandleType::BigCircle);
    m_slider->setFilledColor(Qt::white);
    // The unfilled part is black at 30% opacity: 0.3 × 255 = 76.5, rounded to an alpha of 77.
    m_slider->setUnfilledColor(QColor(0, 0, 0, qRound(0.3 * 255)));
    m_slider->setHandleColor(Qt::white);
    m_slider->setMinimumValue(0);
    m_slider->setValue(0);
    m_slider->setMaximumValue(0);

    styleControls();
    loadArtwork();
    // Subscribing comes last, after styling and the artwork request; observePlayer drops earlier
    // subscriptions first, so repeated appearances do not stack them.
    observePlayer();
}

void AudioViewController::viewWillDisappear(bool)
{
    // A hold cannot outlive the screen whose button is held.
    if (m_held == Held::Prev)
        prevHeld(HoldPhase::Cancelled);
    else if (m_held == Held::Next)
        nextHeld(HoldPhase::Cancelled);
    // A paused player is stopped, so that the mini player goes with it.
    if (!m_audioService->playing())
        m_audioService->stop();
    // The subscriptions made in observePlayer are released while the screen is hidden and remade
    // on the next appearance.
    m_observers.clear();
    disconnect(m_queueConnection);
}

void AudioViewController::viewDidLayoutSubviews()
{
    const QRectF area = qobject_cast<pt::View *>(view())->bounds();
    const qreal top = topLayoutGuideLength();
    const qreal bottom = area.height() - bottomLayoutGuideLength();
    m_background->setFrame(area);

    // The ring's side is the smaller of the width less 60 and half the height between the layout
    // guides, never negative. For a 400×800 area with a top guide of 20 and no bottom guide:
    // min(340, 390) = 340, so the ring sits at x 30, y 40.
    const qreal side = std::max<qreal>(0, std::min(area.width() - 60, (bottom - top) * 0.5));
    const QRectF ring((area.width() - side) / 2, top + 20, side, side);
    m_slider->setFrame(ring);
    // The time label fits inside the ring, within the handle's reach: the ring diameter minus two
    // handle diameters, e.g. radius 160 and handle 30 give 260.
    const qreal inner =
        std::max<qreal>(0, 2 * m_slider->ringRadius() - 2 * m_slider->handleDiameter());
    m_trackTime->setFrame(QRectF(ring.center().x() - inner / 2, ring.center().y() - 40, inner, 80));

    const qreal textWidth = area.width() - 40;
    // The title is measured for the text width with a 1000-point cap on height and rounded up to a
    // whole point.
    const qreal titleHeight =
        std::ceil(m_trackTitle->sizeThatFits(QSizeF(textWidth, 1000)).height());
    m_trackTitle->setFrame(QRectF(20, ring.bottom() + 16, textWidth, titleHeight));
    m_subtitle->setFrame(QRectF(20, ring.bottom() + 16 + titleHeight, textWidth, 0));

    // The controls are centred 70 above the bottom guide, or at least 50 below the title if that
    // is lower. E.g. ring bottom 380 and title height 40 give max(486, 730) = 730 on an 800-high
    // area.
    const qreal controlsCentre = std::max(ring.bottom() + 16 + titleHeight + 50, bottom - 70);
    m_play->setFrame(QRectF(area.width() / 2 - 40, controlsCentre - 40, 80, 80));
    // Previous and next are 60-point squares whose centres sit 100 points left and right of the
    // play button's centre.
    m_prev->setFrame(QRectF(area.width() / 2 - 130, controlsCentre - 30, 60, 60));
    m_next->setFrame(QRectF(area.width() / 2 + 70, controlsCentre - 30, 60, 60));
}

void AudioViewController::styleControls()
{
    const BrandService &brand = BrandService::shared();
    brand.themeButtonWithClass(m_prev, QStringLiteral("audio_small"));
    brand.themeButtonWithClass(m_next, QStringLiteral("audio_small"));
    brand.themeButtonWithClass(m_play, QStringLiteral("audio_large"));
    brand.themeLabelWithIdentifierWithClass(m_trackTitle, QStringLiteral("audio_track_title"),
                                            std::nullopt);
    brand.themeLabelWithIdentifierWithClass(m_trackTime, QStringLiteral("audio_track_time"),
                                            std::nullopt);
}

void AudioViewController::loadArtwork()
{
    // No artwork, or none that loads, leaves the background as it was.
    const PlaylistPtr playlist = m_audioService->activePlaylist();
    m_artwork.load(playlist ? playlist->artworkURL() : QUrl(),
                   [this](const QImage &blurred) { m_background->setImage(blurred); });
}

void AudioViewController::observePlayer()
{
    // Clearing first keeps one observer per notice even if this is called again.
    m_observers.clear();
    disconnect(m_queueConnection);
    auto &center = pt::NotificationCenter::defaultCenter();
    // All three service notices simply refresh the whole screen.
    for (const QString &name :
         {AudioServiceNotification::AmountPlayedChange, AudioServiceNotification::PlayingInfo,
          AudioServiceNotification::StateChanged}) {
        m_observers.push_back(
            center.addObserver(name, guarded([this](const pt::Notification &) { updateView(); })));
    }
    // The player can move to another track without a state report of the engine (a skip
    // while a track that failed to open leaves the engine in its error state): the screen
    // follows the current item as the desktop's now-playing does.
    m_queueConnection = connect(m_audioService, &AudioService::queueChanged, this,
                                &AudioViewController::updateView);
}

void AudioViewController::showAudioDock()
{
    AudioDock::removeFromNavigationController(navigationController());
}

void AudioViewController::updateView()
{
    // (A phone would refresh its status bar's look here; a window has none.)
    const CurrentTrackInfo info = m_audioService->currentTrackInfo();
    m_trackTitle->setText(PlayerTexts::trackTitle(info));
    // A negative played amount leaves the previous time text as it was.
    if (info.amountPlayed >= 0) {
        m_trackTime->setText(PulsetideUtility::formattedDurationShowZeroSeconds(
            PlayerTexts::wholeSeconds(info.amountPlayed), true));
    }
    const float length = info.track ? float(info.track->calculatedDurationSeconds()) : 0.0f;
    m_slider->setMinimumValue(0);
    // A zero length, including no current track, uses a 0 to 1 range so that the slider never has
    // an empty range.
    m_slider->setMaximumValue(length == 0 ? 1.0 : double(length));
    // If the slider reports this as valueChanged, seek() runs with m_seeking false and only
    // rewrites the time text.
    m_slider->setValue(info.amountPlayed);
    m_slider->update();
    const bool playing = m_audioService->playing();
    m_play->setTitle(playing ? kPauseGlyph : kPlayGlyph);
    m_play->setAccessibleName(PTTranslationService::translate(
        playing ? QStringLiteral("audio.player.pause") : QStringLiteral("audio.player.play")));
    qobject_cast<pt::View *>(view())->setNeedsLayout(); // the title may take another line
}

void AudioViewController::playTapped()
{
    if (m_audioService->playing())
        m_audioService->pause();
    else
        m_audioService->resume();
    // The button follows at once rather than waiting for the service's state notice.
    updateView();
}

void AudioViewController::prevTapped()
{
    // The screen follows the new track through queueChanged and the service's notices.
    m_audioService->prev();
}

void AudioViewController::nextTapped()
{
    m_audioService->next();
}

void AudioViewController::prevHeld(HoldPhase phase)
{
    // m_held records which button is held so that viewWillDisappear can end its seeking; Changed
    // does nothing.
    if (phase == HoldPhase::Began) {
        m_held = Held::Prev;
        m_audioService->beginSeekingBackwards();
    } else if (phase == HoldPhase::Ended || phase == HoldPhase::Cancelled) {
        m_held = Held::None;
        m_audioService->endSeekingBackwards();
    }
}

void AudioViewController::nextHeld(HoldPhase phase)
{
    if (phase == HoldPhase::Began) {
        m_held = Held::Next;
        m_audioService->beginSeekingForwards();
    } else if (phase == HoldPhase::Ended || phase == HoldPhase::Cancelled) {
        m_held = Held::None;
        m_audioService->endSeekingForwards();
    }
}

void AudioViewController::startSeeking()
{
    m_seeking = true;
}

void AudioViewController::finishSeeking()
{
    m_seeking = false;
}

void AudioViewController::seek()
{
    // Whole seconds, to the nearest.
    const uint second = PlayerTexts::wholeSeconds(m_slider->value());
    m_trackTime->setText(PulsetideUtility::formattedDurationShowZeroSeconds(second, true));
    // Only a finger on the ring seeks; a refresh that moves it does not.
    if (m_seeking)
        m_audioService->seek(second);
}
