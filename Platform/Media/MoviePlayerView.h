#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QSlider;
class QVideoSink;

namespace pt {

class VideoSurface;

// What a movie player shows: Done and play/pause above the picture, the played and remaining
// time either side of a scrubber below it, and, once the video has ended or failed, a message
// over the picture saying so. Space pauses and resumes, Escape leaves; a click on the picture
// pauses and resumes. The view only shows and reports; MoviePlayer drives it.
class MoviePlayerView : public QWidget
{
    Q_OBJECT

public:
    explicit MoviePlayerView(QVideoSink *sink, QWidget *parent = nullptr);

    // What the member asks for.
    std::function<void()> onDone;
    std::function<void()> onTogglePause;
    std::function<void(qint64 milliseconds)> onScrub;

    void setPlaying(bool playing);
    // 0: the length is not known (yet); the scrubber stays off until it is.
    void setDuration(qint64 milliseconds);
    void setPosition(qint64 milliseconds);
    // The video played to its end and nothing follows it.
    void showEnded();
    // The video cannot be played; the reason is the framework's or the player's.
    void showFailed(const QString &reason);
    // A new video is on its way: the controls come back.
    void clearEnd();

    bool hasPicture() const;
    QPushButton *doneButton() const { return m_done; }
    QPushButton *playPauseButton() const { return m_playPause; }
    QSlider *scrubber() const { return m_scrubber; }
    QLabel *elapsedLabel() const { return m_elapsed; }
    QLabel *remainingLabel() const { return m_remaining; }
    // The message over the picture and its second line; hidden while the video is on.
    QLabel *messageLabel() const { return m_message; }
    QLabel *detailLabel() const { return m_detail; }

    // "m:ss", or "h:mm:ss" from an hour on; negative times count down ("-m:ss").
    static QString timeText(qint64 milliseconds);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QWidget *makeTopBar();
    QWidget *makeBottomBar();
    void showTimes();
    void showMessage(const QString &message, const QString &detail);

    VideoSurface *m_video = nullptr;
    QPushButton *m_done = nullptr;
    QPushButton *m_playPause = nullptr;
    QSlider *m_scrubber = nullptr;
    QLabel *m_elapsed = nullptr;
    QLabel *m_remaining = nullptr;
    QWidget *m_messageBox = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_detail = nullptr;
    qint64 m_duration = 0;
    qint64 m_position = 0;
    bool m_ended = false;
};

} // namespace pt
