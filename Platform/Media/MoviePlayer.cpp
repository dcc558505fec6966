#include "Platform/Media/MoviePlayer.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Media/MoviePlayerView.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QVideoSink>

namespace pt {

MoviePlayer::MoviePlayer(QObject *parent)
    : QObject(parent), m_player(new QMediaPlayer(this)), m_audio(new QAudioOutput(this)),
      m_sink(new QVideoSink(this))
{
    // The sink is made after the player, so that it is deleted after it too: the framework's
    // rendering thread hands frames to the sink as long as the player lives, whatever becomes
    // of the view that shows them.
    m_player->setAudioOutput(m_audio);
    m_player->setVideoSink(m_sink);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::EndOfMedia)
                    finishLater(FinishReason::PlaybackEnded);
            });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState state) {
                if (m_view)
                    m_view->setPlaying(state == QMediaPlayer::PlayingState);
            });
    connect(m_player, &QMediaPlayer::durationChanged, this, [this](qint64 duration) {
        if (m_view)
            m_view->setDuration(duration);
    });
    connect(m_player, &QMediaPlayer::positionChanged, this, [this](qint64 position) {
        if (m_view)
            m_view->setPosition(position);
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString &description) {
                if (error != QMediaPlayer::NoError)
                    finishLater(FinishReason::PlaybackError, description);
            });
}

MoviePlayer::~MoviePlayer()
{
    m_player->stop();
}

MoviePlayerView *MoviePlayer::view()
{
    if (m_view)
        return m_view;
    m_view = new MoviePlayerView(m_sink);
    m_view->onDone = [this] { Q_EMIT exitRequested(); };
    m_view->onTogglePause = [this] { togglePause(); };
    m_view->onScrub = [this](qint64 milliseconds) { m_player->setPosition(milliseconds); };
    m_view->setPlaying(isPlaying());
    m_view->setDuration(m_player->duration());
    m_view->setPosition(m_player->position());
    if (m_finished)
        showEnd();
    return m_view;
}

bool MoviePlayer::isPlayableUrl(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme != QLatin1String("file") || !url.host().isEmpty())
        return false;
    // The file itself, links and ".." resolved, must lie inside the bundle's folder.
    const QString root = QFileInfo(Bundle::main().root()).canonicalFilePath();
    const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    return !root.isEmpty() && !file.isEmpty() && file.startsWith(root + QLatin1Char('/')) &&
           QFileInfo(file).isFile();
}

QString MoviePlayer::refusedUrlDescription()
{
    return QStringLiteral("Only web addresses and the application's own videos can be played");
}

void MoviePlayer::setContentURL(const QUrl &url)
{
    m_contentURL = url;
    m_finished = false;
    ++m_contentGeneration;
    if (m_view)
        m_view->clearEnd();
    m_player->stop();
    // Only what the player is meant to show reaches the media framework; anything else
    // (another scheme, a device, a pipeline description) is refused when played.
    m_player->setSource(isPlayableUrl(url) ? url : QUrl());
}

void MoviePlayer::play()
{
    if (m_contentURL.isEmpty())
        return; // a player with nothing to play
    if (!isPlayableUrl(m_contentURL)) {
        finishLater(FinishReason::PlaybackError, refusedUrlDescription());
        return;
    }
    m_player->play();
}

void MoviePlayer::pause()
{
    m_player->pause();
}

void MoviePlayer::stop()
{
    m_player->stop();
}

bool MoviePlayer::isPlaying() const
{
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

bool MoviePlayer::isShowingPicture() const
{
    return m_view && m_view->hasPicture();
}

void MoviePlayer::togglePause()
{
    if (isPlaying())
        pause();
    else if (!m_finished)
        play();
}

void MoviePlayer::exit()
{
    m_player->stop();
    postFinished(FinishReason::UserExited);
}

void MoviePlayer::finishLater(FinishReason reason, const QString &error)
{
    QMetaObject::invokeMethod(
        this,
        [this, reason, error, generation = m_contentGeneration] {
            if (generation == m_contentGeneration) // else about a URL played before
                postFinished(reason, error);
        },
        Qt::QueuedConnection);
}

void MoviePlayer::postFinished(FinishReason reason, const QString &error)
{
    if (m_finished && reason != FinishReason::UserExited)
        return;
    const bool ended = !m_finished;
    m_finished = true;
    if (ended) {
        m_finishReason = reason;
        m_finishError = error;
    }
    const quint64 generation = m_contentGeneration;
    QVariantMap userInfo{{FinishReasonKey, int(reason)}};
    if (!error.isEmpty())
        userInfo.insert(ErrorKey, error);
    NotificationCenter::defaultCenter().post(PlaybackDidFinishNotification,
                                             QVariant::fromValue<QObject *>(this), userInfo);
    // Unless an observer has given the player its next URL meanwhile, the member sees that
    // this one is over.
    if (generation == m_contentGeneration && reason != FinishReason::UserExited)
        showEnd();
}

void MoviePlayer::showEnd()
{
    if (!m_view)
        return;
    if (m_finishReason == FinishReason::PlaybackError)
        m_view->showFailed(m_finishError);
    else
        m_view->showEnded();
}

} // namespace pt
