#pragma once

#include <QObject>
#include <QSet>
#include <QTimer>
#include <chrono>
#include <optional>

namespace pt {

// The keyboard's media keys as remote-control events: play, pause, play/pause, stop, next and
// previous on a press; fast-forward and rewind seek for as long as they are held. Installed
// on the application, it sees the keys whichever widget has the focus; the keys it takes go
// no further.
//
// X repeats a held key as release and press pairs, and Qt marks only some of them as
// auto-repeats. A release is therefore final only once no press of the same key has followed
// it within the repeat interval; until then the key counts as still held.
class MediaKeyFilter : public QObject
{
    Q_OBJECT

public:
    explicit MediaKeyFilter(QObject *parent = nullptr);

    // How long a release waits for the press of a repeat (the desktop's repeat interval, at
    // least 50 ms so that a busy main thread still sees the pair's press in time).
    std::chrono::milliseconds repeatWindow() const;
    void setRepeatWindow(std::chrono::milliseconds window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pressed(int key, bool autoRepeat);
    void released(int key);
    // The key held so far is let go for good: its release command is sent.
    void finishRelease();

    QSet<int> m_heldKeys;             // media keys down (their press commands sent)
    std::optional<int> m_releasedKey; // of those, the one released and waiting for a repeat
    QTimer m_releaseTimer;
};

} // namespace pt
