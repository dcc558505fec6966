/*
 * Implements the mini player bar, kept in a navigation controller's toolbar under a fixed tag.
 * Hosts call showInNavigationController to find or create the one dock and become its delegate.
 * The dock listens for the audio service's played-amount and state notifications, refreshes its
 * labels and calls back the host's playerStateChanged, which normally shows the dock again. Button
 * press, release outside and tap drive the selected style and the open-player callback.
 * removeFromNavigationController detaches and deletes the dock, so a later show creates a fresh
 * one.
 */
#include "View/Audio/AudioDock.h"

#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Services/Audio/AudioService.h"
#include "Services/Brand/BrandService.h"
#include "Utility/PTTranslationService.h"
#include "Utility/PulsetideUtility.h"
#include "View/Audio/AudioDockDelegate.h"
#include "View/Audio/PlayerTexts.h"

#include <cmath>

AudioDock::AudioDock(const QRectF &frame, QWidget *parent) : pt::View(parent)
{
    setObjectName(QStringLiteral("AudioDock"));
    setFrame(frame);
    // White at 70% opacity: 0.7 × 255 = 178.5, which rounds to 179.
    setBackgroundColor(QColor(255, 255, 255, qRound(0.7 * 255)));

    m_icon = new pt::Label(QStringLiteral("△"));
    m_icon->setObjectName(QStringLiteral("icon"));
    m_icon->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_title = new pt::Label;
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setTextAlignment(Qt::AlignCenter);
    m_duration = new pt::Label;
    m_duration->setObjectName(QStringLiteral("duration"));
    m_duration->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_button = new pt::Button;
    m_button->setObjectName(QStringLiteral("button"));
    m_button->setAccessibleName(PTTranslationService::translate(QStringLiteral("audio.dock.open")));
    m_button->setAdjustsImageWhenHighlighted(false);
    for (QWidget *child : {static_cast<QWidget *>(m_icon), static_cast<QWidget *>(m_title),
                           static_cast<QWidget *>(m_duration), static_cast<QWidget *>(m_button)})
        addSubview(child);

    // A press switches to the selected style and a release outside restores it; a tap restores it
    // inside openAudioPlayer before the host is called.
    connect(m_button, &pt::Button::tapped, this, &AudioDock::openAudioPlayer);
    connect(m_button, &pt::Button::pressed, this, &AudioDock::select);
    connect(m_button, &pt::Button::releasedOutside, this, &AudioDock::deselect);

    style(QStringLiteral("dock_icon"), QStringLiteral("dock_text"));
    assignConstraints();

    auto &center = pt::NotificationCenter::defaultCenter();
    // The closure holds a QPointer, so a notification that arrives after the dock is gone does
    // nothing.
    auto refresh = [self = QPointer<AudioDock>(this)](const pt::Notification &) {
        if (self)
            self->updateView();
    };
    m_amountObserver = center.addObserver(AudioServiceNotification::AmountPlayedChange, refresh);
    m_stateObserver = center.addObserver(AudioServiceNotification::StateChanged, refresh);
}

AudioDock::~AudioDock() = default;

AudioDockDelegate *AudioDock::delegate() const
{
    // A QObject delegate that has been destroyed reads as null here. A delegate that is not a
    // QObject is returned as stored, with no such check.
    if (m_delegateIsObject && !m_delegateObject)
        return nullptr;
    return m_delegate;
}

void AudioDock::setDelegate(AudioDockDelegate *delegate)
{
    m_delegate = delegate;
    // The cast finds a QObject only when the concrete delegate class also derives from QObject; a
    // null delegate gives null and clears the flag.
    m_delegateObject = dynamic_cast<QObject *>(delegate);
    m_delegateIsObject = m_delegateObject != nullptr;
}

AudioDock *AudioDock::dockInNavigationController(pt::NavigationController *navigation)
{
    if (!navigation)
        return nullptr;
    // Looks the dock up by tag; a view with that tag that is not an AudioDock gives null.
    return qobject_cast<AudioDock *>(navigation->toolbar()->viewWithTag(staticTag));
}

namespace {

// Whether the host is one of the navigation's screens or shown inside one. A screen that has
// left the stack (sign-out swaps the whole stack, with a slide) may still hear the player for a
// moment; it no longer decides what the toolbar shows.
bool isOnStack(pt::NavigationController *navigation, AudioDockDelegate *host)
{
    // A host that is not a view controller counts as on the stack.
    auto *screen = dynamic_cast<pt::ViewController *>(host);
    if (!screen)
        return true; // not a screen: nothing to tell
    const QList<pt::ViewController *> stack = navigation->viewControllers();
    // Walks up the parent chain, so a child screen embedded in a stacked screen also counts.
    for (; screen; screen = screen->parentViewController()) {
        if (stack.contains(screen))
            return true;
    }
    return false;
}

} // namespace

AudioDock *AudioDock::showInNavigationController(pt::NavigationController *navigation,
                                                 AudioDockDelegate *host)
{
    if (!navigation || !isOnStack(navigation, host))
        return nullptr;
    // Toolbar visibility follows playback, animated, and is set on every call, even when the dock
    // already exists.
    navigation->setToolbarHidden(!AudioService::shared().playing(), true);
    AudioDock *dock = dockInNavigationController(navigation);
    if (!dock) {
        pt::Toolbar *toolbar = navigation->toolbar();
        // Created at the toolbar's bounds and tagged, so later calls find it instead of making a
        // second dock.
        dock = new AudioDock(toolbar->bounds(), toolbar);
        dock->setTag(staticTag);
        toolbar->addSubview(dock);
        dock->setNeedsLayout();
    }
    // The latest host to show the dock replaces any earlier delegate.
    dock->setDelegate(host);
    return dock;
}

void AudioDock::removeFromNavigationController(pt::NavigationController *navigation)
{
    if (!navigation)
        return;
    navigation->setToolbarHidden(true, true);
    if (AudioDock *dock = dockInNavigationController(navigation)) {
        // Cleared first, so no callback reaches the old host while deletion is pending.
        dock->setDelegate(nullptr);
        // Out of the toolbar at once, so that a host shown in the same turn makes a new one.
        dock->hide();
        dock->setParent(nullptr);
        // Destruction is left to the event loop rather than done here.
        dock->deleteLater();
    }
}

void AudioDock::updateView()
{
    const CurrentTrackInfo info = AudioService::shared().currentTrackInfo();
    // The played amount is cut to whole seconds by PlayerTexts before it is formatted.
    m_duration->setText(PulsetideUtility::formattedDurationShowZeroSeconds(
        PlayerTexts::wholeSeconds(info.amountPlayed), true));
    m_title->setText(PlayerTexts::trackTitle(info));
    setNeedsLayout();
    // The host's callback normally reruns showInNavigationController, so each notification also
    // re-decides whether the toolbar is hidden.
    if (AudioDockDelegate *host = delegate())
        host->playerStateChanged();
}

void AudioDock::select()
{
    style(QStringLiteral("dock_icon_selected"), QStringLiteral("dock_text_selected"));
}

void AudioDock::deselect()
{
    style(QStringLiteral("dock_icon"), QStringLiteral("dock_text"));
}

void AudioDock::openAudioPlayer()
{
    // Restores the normal style first, since the tap ends the press that select styled.
    deselect();
    if (AudioDockDelegate *host = delegate())
        host->openAudioPlayer();
}

void AudioDock::style(const QString &iconClass, const QString &textClass)
{
    const BrandService &brand = BrandService::shared();
    // The icon gets its own class, and the title and time share the text class; no identifier is
    // passed, only the class.
    brand.themeLabelWithIdentifierWithClass(m_icon, std::nullopt, iconClass);
    brand.themeLabelWithIdentifierWithClass(m_title, std::nullopt, textClass);
    brand.themeLabelWithIdentifierWithClass(m_duration, std::nullopt, textClass);
}

void AudioDock::assignConstraints()
{
    // Runs once, and later calls do nothing; the frames themselves are set in layoutSubviews.
    if (m_constraintsDefined)
        return;
    m_constraintsDefined = true;
    setNeedsLayout();
}

void AudioDock::layoutSubviews()
{
    const QRectF area = bounds();
    const qreal height = area.height();
    m_button->setFrame(area);
    // The icon is as wide as the bar is high, 10 points in from the leading edge.
    m_icon->setFrame(QRectF(10, 0, height, height));
    // The played time keeps its whole width (it never gives way), 10 points from the end.
    const qreal durationWidth = std::ceil(m_duration->sizeThatFits(area.size()).width());
    const qreal durationLeft = area.width() - 10 - durationWidth;
    m_duration->setFrame(QRectF(durationLeft, 0, durationWidth, height));
    // The title stays centred on the bar and shrinks to fit between the icon and the time.
    const qreal centre = area.width() / 2;
    // Example: for a 320×44 bar with a 40-wide time, durationLeft = 320 − 10 − 40 = 270 and centre
    // = 160, so room = 2 × min(160 − 54, 270 − 160) = 2 × 106 = 212.
    const qreal room =
        2 * std::max<qreal>(0, std::min(centre - (10 + height), durationLeft - centre));
    // The title's natural width, rounded up and capped by room; when the bar is too narrow, room
    // is 0 and the title gets no width.
    const qreal titleWidth = std::min(std::ceil(m_title->sizeThatFits(area.size()).width()), room);
    m_title->setFrame(QRectF(centre - titleWidth / 2, 0, titleWidth, height));
}
