#include "Platform/Media/MoviePlayer.h"

#include "Platform/Core/NotificationCenter.h"

#include <QAudioOutput>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMediaPlayer>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

namespace pt {

// The picture: the player's frames painted into the widget itself, kept in proportion on
// black. (QVideoWidget draws through a native window of its own, which covers controls laid
// on it, stays black inside some window hierarchies and cannot be grabbed.)
class VideoSurface : public QWidget
{
public:
    VideoSurface(QVideoSink *sink, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("video"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        QObject::connect(sink, &QVideoSink::videoFrameChanged, this,
                         [this](const QVideoFrame &frame) {
                             m_frame = frame;
                             update();
                         });
    }

    bool hasFrame() const { return m_frame.isValid(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        if (!m_frame.isValid())
            return;
        QVideoFrame::PaintOptions options;
        options.backgroundColor = Qt::black;
        options.aspectRatioMode = Qt::KeepAspectRatio;
        m_frame.paint(&painter, rect(), options);
    }

private:
    QVideoFrame m_frame;
};

// A bar with Done and play/pause above the picture.
class MoviePlayerView : public QWidget
{
public:
    MoviePlayerView(MoviePlayer *player, QVideoSink *sink) : m_player(player)
    {
        setObjectName(QStringLiteral("moviePlayer"));
        setAutoFillBackground(true);
        QPalette black = palette();
        black.setColor(QPalette::Window, Qt::black);
        setPalette(black);
        setFocusPolicy(Qt::StrongFocus);

        auto *bar = new QWidget(this);
        bar->setObjectName(QStringLiteral("controls"));
        bar->setFixedHeight(44);
        auto *barLayout = new QHBoxLayout(bar);
        barLayout->setContentsMargins(10, 6, 10, 6);
        const QString buttonStyle = QStringLiteral(
            "QPushButton { color: white; background: rgba(255,255,255,30); border: 1px solid "
            "rgba(255,255,255,120); border-radius: 4px; padding: 4px 10px; }");
        done = new QPushButton(QObject::tr("Done"), bar);
        done->setObjectName(QStringLiteral("done"));
        done->setStyleSheet(buttonStyle);
        done->setFocusPolicy(Qt::NoFocus);
        playPause = new QPushButton(QObject::tr("Pause"), bar);
        playPause->setObjectName(QStringLiteral("playPause"));
        playPause->setStyleSheet(buttonStyle);
        playPause->setFocusPolicy(Qt::NoFocus);
        barLayout->addWidget(done);
        barLayout->addStretch();
        barLayout->addWidget(playPause);

        video = new VideoSurface(sink, this);

        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(bar);
        layout->addWidget(video, 1);

        QObject::connect(done, &QPushButton::clicked, player, &MoviePlayer::exitRequested);
        QObject::connect(playPause, &QPushButton::clicked, player, [this] {
            if (onToggle)
                onToggle();
        });
    }

    VideoSurface *video = nullptr;
    QPushButton *done = nullptr;
    QPushButton *playPause = nullptr;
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
        // A click on the picture pauses and resumes, as the bar's button does.
        if (event->button() == Qt::LeftButton && video->geometry().contains(event->pos()) &&
            onToggle)
            onToggle();
    }

private:
    MoviePlayer *m_player;
};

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
                    m_view->playPause->setText(state == QMediaPlayer::PlayingState ? tr("Pause")
                                                                                   : tr("Play"));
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

QWidget *MoviePlayer::view()
{
    if (!m_view) {
        m_view = new MoviePlayerView(this, m_sink);
        m_view->onToggle = [this] { togglePause(); };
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
    ++m_contentGeneration;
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
        finishLater(FinishReason::PlaybackError,
                    QStringLiteral("Only web and local file addresses can be played"));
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
    return m_view && m_view->video->hasFrame();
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
    m_finished = true;
    QVariantMap userInfo{{FinishReasonKey, int(reason)}};
    if (!error.isEmpty())
        userInfo.insert(ErrorKey, error);
    NotificationCenter::defaultCenter().post(PlaybackDidFinishNotification,
                                             QVariant::fromValue<QObject *>(this), userInfo);
}

} // namespace pt
