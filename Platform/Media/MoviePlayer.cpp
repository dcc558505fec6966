#include "Platform/Media/MoviePlayer.h"

#include "Platform/Core/NotificationCenter.h"

#include <QAudioOutput>
#include <QKeyEvent>
#include <QMediaPlayer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace pt {

// The picture with a Done control over its top-left corner.
class MoviePlayerView : public QWidget
{
public:
    explicit MoviePlayerView(MoviePlayer *player) : m_player(player)
    {
        setObjectName(QStringLiteral("moviePlayer"));
        setAutoFillBackground(true);
        QPalette black = palette();
        black.setColor(QPalette::Window, Qt::black);
        setPalette(black);
        setFocusPolicy(Qt::StrongFocus);

        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        video = new QVideoWidget(this);
        video->setObjectName(QStringLiteral("video"));
        video->setAspectRatioMode(Qt::KeepAspectRatio);
        layout->addWidget(video);

        done = new QPushButton(QObject::tr("Done"), this);
        done->setObjectName(QStringLiteral("done"));
        done->setStyleSheet(QStringLiteral(
            "QPushButton { color: white; background: rgba(0,0,0,140); border: 1px solid "
            "rgba(255,255,255,120); border-radius: 4px; padding: 4px 10px; }"));
        done->adjustSize();
        done->move(10, 10);
        done->raise();
        QObject::connect(done, &QPushButton::clicked, player, &MoviePlayer::exitRequested);
    }

    QVideoWidget *video = nullptr;
    QPushButton *done = nullptr;
    std::function<void()> onToggle;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape) {
            Q_EMIT m_player->exitRequested();
            return;
        }
        if (event->key() == Qt::Key_Space && onToggle) {
            onToggle();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && onToggle)
            onToggle();
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        done->raise();
    }

private:
    MoviePlayer *m_player;
};

MoviePlayer::MoviePlayer(QObject *parent)
    : QObject(parent), m_player(new QMediaPlayer(this)), m_audio(new QAudioOutput(this))
{
    m_player->setAudioOutput(m_audio);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::EndOfMedia)
                    postFinished(FinishReason::PlaybackEnded);
            });
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString &description) {
                if (error != QMediaPlayer::NoError)
                    postFinished(FinishReason::PlaybackError, description);
            });
}

MoviePlayer::~MoviePlayer()
{
    m_player->stop();
}

QWidget *MoviePlayer::view()
{
    if (!m_view) {
        m_view = new MoviePlayerView(this);
        m_view->onToggle = [this] { togglePause(); };
        m_player->setVideoOutput(m_view->video);
    }
    return m_view;
}

bool MoviePlayer::isPlayableUrl(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("file"))
        return !url.toLocalFile().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

void MoviePlayer::setContentURL(const QUrl &url)
{
    m_contentURL = url;
    m_finished = false;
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
        // Reported as the framework reports errors: later, not from inside the call.
        QMetaObject::invokeMethod(
            this,
            [this, url = m_contentURL] {
                if (m_contentURL == url)
                    postFinished(FinishReason::PlaybackError,
                                 QStringLiteral("Only web and local file addresses can be played"));
            },
            Qt::QueuedConnection);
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

void MoviePlayer::postFinished(FinishReason reason, const QString &error)
{
    if (m_finished && reason != FinishReason::UserExited)
        return;
    m_finished = true;
    QVariantMap userInfo{{FinishReasonKey, int(reason)}};
    if (!error.isEmpty())
        userInfo.insert(ErrorKey, error);
    NotificationCenter::defaultCenter().post(PlaybackDidFinishNotification,
                                             QVariant::fromValue<QObject *>(this), userInfo);
}

} // namespace pt
