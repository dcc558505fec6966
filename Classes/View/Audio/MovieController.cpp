/*
 * Plays a list of video URLs one after another in a full-window player. The constructor stops the
 * music and loads the first URL; viewDidLoad subscribes to the player's finish notice; the first
 * viewDidAppear starts playback. finished() moves m_currentPlaybackIndex on after each normal end,
 * and an exit request from the player leaves through leave(). The navigation bar is hidden while
 * the screen shows and restored as it goes.
 */
#include "View/Audio/MovieController.h"

#include "Platform/Core/Logging.h"
#include "Platform/Media/MoviePlayback.h"
#include "Platform/Media/MoviePlayer.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/View.h"
#include "Services/Audio/AudioService.h"
#include "Utility/UI/InterfaceOrientation.h"

#include <QVBoxLayout>

MovieController::MovieController(const QList<QUrl> &movieURLs, QObject *parent)
    : pt::ViewController(parent), m_movieURLs(movieURLs), m_player(pt::makeMoviePlayback(this))
{
    setObjectName(QStringLiteral("MovieController"));
    // With an empty list the music is not stopped and no content is set.
    if (!m_movieURLs.isEmpty()) {
        // The music gives way to the video and stays stopped afterwards.
        AudioService::shared().stop();
        m_player->setContentURL(m_movieURLs.first());
    }
    // The player's own exit request (Done or Escape) closes the screen.
    m_player->onExitRequested(guarded([this] { leave(); }));
}

MovieController::~MovieController() = default;

pt::MoviePlayer *MovieController::moviePlayer() const
{
    return m_player->player();
}

int MovieController::supportedInterfaceOrientations() const
{
    // One bit per accepted orientation value, 1, 3 and 4: 2 + 8 + 16, the same values
    // shouldAutorotateToInterfaceOrientation accepts.
    return (1 << 1) | (1 << 3) | (1 << 4); // 26
}

bool MovieController::shouldAutorotateToInterfaceOrientation(int orientation)
{
    switch (orientation) {
    case 1:
    case 3:
    case 4:
        StatusBar::setOrientation(InterfaceOrientation(orientation));
        return true;
    default:
        return false;
    }
}

void MovieController::loadView()
{
    auto *root = new pt::View;
    // Zero margins let the player's view fill the whole root view.
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_player->view());
    setView(root);
}

void MovieController::viewDidLoad()
{
    // The observer is kept for the controller's lifetime, so every video's end reaches finished().
    m_finishObserver = pt::NotificationCenter::defaultCenter().addObserver(
        pt::MoviePlayer::PlaybackDidFinishNotification,
        guarded([this](const pt::Notification &notification) { finished(notification); }));
}

void MovieController::viewWillAppear(bool animated)
{
    if (pt::NavigationController *navigation = navigationController())
        navigation->setNavigationBarHidden(true, animated);
}

void MovieController::viewDidAppear(bool)
{
    m_player->view()->setFocus();
    // m_started keeps a later reappearance of this screen from restarting the first video.
    if (!m_started) {
        m_started = true;
        m_player->play();
    }
}

void MovieController::viewWillDisappear(bool animated)
{
    if (pt::NavigationController *navigation = navigationController())
        navigation->setNavigationBarHidden(false, animated);
}

void MovieController::finished(const pt::Notification &notification)
{
    using Reason = pt::MoviePlayer::FinishReason;
    const auto reason =
        Reason(notification.userInfo.value(pt::MoviePlayer::FinishReasonKey).toInt());
    switch (reason) {
    case Reason::PlaybackEnded:
        // The index moves on even past the last URL. With two URLs, the first end gives 1 and the
        // second plays; the second end gives 2 and playback stops there.
        ++m_currentPlaybackIndex;
        if (m_currentPlaybackIndex < quint64(m_movieURLs.size())) {
            m_player->setContentURL(m_movieURLs.at(qsizetype(m_currentPlaybackIndex)));
            m_player->play();
        }
        break;
    // A failed video is logged and playback does not move on to the next URL.
    case Reason::PlaybackError: {
        const QString description =
            notification.userInfo.value(pt::MoviePlayer::ErrorKey).toString();
        pt::SystemLog::write(
            description.isEmpty()
                ? QStringLiteral("playback failed without any given reason")
                : QStringLiteral("playback failed with error description: %1").arg(description));
        break;
    }
    case Reason::UserExited:
        break;
    }
}

void MovieController::leave()
{
    // The player is exited before the controller is dismissed.
    m_player->exit();
    dismissViewController(true);
}
