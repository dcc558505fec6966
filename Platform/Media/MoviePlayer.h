#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;
class QWidget;

namespace pt {

class MoviePlayerView;

// A full-window movie player over Qt Multimedia with a platform player's controls (the view:
// Done, pause and play, the time and a scrubber, and what became of the video once it ended or
// failed). Plays one URL at a time: a web address (http, https) or one of the bundle's own
// files, nothing else. How each playback ended is posted on the default notification centre
// (PlaybackDidFinishNotification, object: the player).
class MoviePlayer : public QObject
{
    Q_OBJECT

public:
    enum class FinishReason { PlaybackEnded = 0, PlaybackError = 1, UserExited = 2 };

    static inline const QString PlaybackDidFinishNotification =
        QStringLiteral("MoviePlayerPlaybackDidFinishNotification");
    // User info: the reason (a FinishReason as a number) and, after an error, its description.
    static inline const QString FinishReasonKey =
        QStringLiteral("MoviePlayerPlaybackDidFinishReasonUserInfoKey");
    static inline const QString ErrorKey = QStringLiteral("error");

    explicit MoviePlayer(QObject *parent = nullptr);
    ~MoviePlayer() override;

    // The player's view; whoever shows it parents it (the player keeps a weak reference).
    MoviePlayerView *view();

    QUrl contentURL() const { return m_contentURL; }
    // The next play() plays this URL from its start.
    void setContentURL(const QUrl &url);
    void play();
    void pause();
    void stop();
    bool isPlaying() const;
    // Whether a frame of the current video has been shown.
    bool isShowingPicture() const;
    // The member leaves: playback stops and the finish notice says so.
    void exit();

    // http and https addresses with a host, and files inside the bundle's folder: videos come
    // from the server over the web, or ship with the application.
    static bool isPlayableUrl(const QUrl &url);
    // What the player says of a URL it refuses.
    static QString refusedUrlDescription();
    QMediaPlayer *mediaPlayer() const { return m_player; }

Q_SIGNALS:
    // Done was tapped or Escape pressed; the presenter closes the player.
    void exitRequested();

private:
    // Announces the end of the current URL a turn later, never from inside a call or the
    // framework's own signal: an observer that gives the player its next URL must not rebuild
    // the pipeline while the framework still works on the old one.
    void finishLater(FinishReason reason, const QString &error = {});
    void postFinished(FinishReason reason, const QString &error = {});
    void togglePause();
    void showEnd();

    QMediaPlayer *m_player;
    QAudioOutput *m_audio;
    QVideoSink *m_sink;
    QPointer<MoviePlayerView> m_view;
    QUrl m_contentURL;
    // Set once the current URL has finished one way or another: a URL ends only once.
    bool m_finished = false;
    // How the current URL ended, for a view made afterwards; meaningful once m_finished is set.
    FinishReason m_finishReason = FinishReason::PlaybackEnded;
    QString m_finishError;
    quint64 m_contentGeneration = 0; // counts the URLs given; late news of an older one is dropped
};

} // namespace pt
