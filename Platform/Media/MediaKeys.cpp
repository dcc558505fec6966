/*
 * Turns the keyboard's media keys into remote commands sent to RemoteControlCenter::shared(). The
 * application-wide event filter takes only key events whose key has a press command, and hands
 * each one to pressed or released. A release does not count at once: released records the key and
 * starts a single-shot timer. A press of the same key before the timer fires cancels the release
 * as a repeat. Otherwise finishRelease drops the key from the held set and sends its end command,
 * if it has one. One release waits at a time, and any press or release of another key finishes it
 * first.
 */
#include "Platform/Media/MediaKeys.h"

#include "Platform/Media/RemoteControlCenter.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QStyleHints>

namespace pt {

namespace {

std::optional<RemoteCommand> commandForPress(int key)
{
    switch (key) {
    case Qt::Key_MediaPlay:
        return RemoteCommand::Play;
    case Qt::Key_MediaPause:
        return RemoteCommand::Pause;
    case Qt::Key_MediaTogglePlayPause:
        return RemoteCommand::TogglePlayPause;
    case Qt::Key_MediaStop:
        return RemoteCommand::Stop;
    case Qt::Key_MediaNext:
        return RemoteCommand::NextTrack;
    case Qt::Key_MediaPrevious:
        return RemoteCommand::PreviousTrack;
    case Qt::Key_AudioForward:
        return RemoteCommand::BeginSeekingForward;
    case Qt::Key_AudioRewind:
        return RemoteCommand::BeginSeekingBackward;
    default:
        return std::nullopt;
    }
}

std::optional<RemoteCommand> commandForRelease(int key)
{
    switch (key) {
    case Qt::Key_AudioForward:
        return RemoteCommand::EndSeekingForward;
    case Qt::Key_AudioRewind:
        return RemoteCommand::EndSeekingBackward;
    default:
        return std::nullopt;
    }
}

// Turns the desktop's repeat rate (repeats a second) into an interval. At 30 a second, 1000 / 30
// gives 33 ms, which is raised to the 50 ms floor. A rate of 0, or no application object, gives 0
// and so the floor.
std::chrono::milliseconds desktopRepeatWindow()
{
    constexpr std::chrono::milliseconds floor(50);
    const int rate = qGuiApp ? QGuiApplication::styleHints()->keyboardAutoRepeatRate() : 0;
    const std::chrono::milliseconds interval(rate > 0 ? 1000 / rate : 0);
    return std::max(interval, floor);
}

} // namespace

MediaKeyFilter::MediaKeyFilter(QObject *parent) : QObject(parent)
{
    m_releaseTimer.setSingleShot(true);
    m_releaseTimer.setInterval(desktopRepeatWindow());
    connect(&m_releaseTimer, &QTimer::timeout, this, &MediaKeyFilter::finishRelease);
}

std::chrono::milliseconds MediaKeyFilter::repeatWindow() const
{
    return m_releaseTimer.intervalAsDuration();
}

void MediaKeyFilter::setRepeatWindow(std::chrono::milliseconds window)
{
    m_releaseTimer.setInterval(window);
}

bool MediaKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    const auto *keyEvent = static_cast<QKeyEvent *>(event);
    const int key = keyEvent->key();
    // The keys with a release command are also keys with a press command, so this one test decides
    // both event types.
    if (!commandForPress(key))
        return QObject::eventFilter(watched, event);
    if (type == QEvent::KeyPress)
        pressed(key, keyEvent->isAutoRepeat());
    else
        released(key);
    // Taken here, so that it is neither seen twice on its way up nor typed anywhere.
    return true;
}

void MediaKeyFilter::pressed(int key, bool autoRepeat)
{
    if (m_releasedKey == key) {
        // The press of a repeat, marked or not: the hold goes on.
        m_releaseTimer.stop();
        m_releasedKey.reset();
        return;
    }
    // A marked repeat of a key still down; an unmarked press of it lost its release (the
    // window lost the focus meanwhile) and starts afresh.
    if (autoRepeat && m_heldKeys.contains(key))
        return;
    // Another key: the one released before it is done with.
    if (m_releasedKey)
        finishRelease();
    m_heldKeys.insert(key);
    // The dereference holds because eventFilter lets through only keys that have a press command.
    RemoteControlCenter::shared().send(*commandForPress(key));
}

void MediaKeyFilter::released(int key)
{
    if (!m_heldKeys.contains(key))
        return;
    // Only one pending release is tracked, so an earlier key's release is made final before this
    // one waits.
    if (m_releasedKey && m_releasedKey != key)
        finishRelease();
    m_releasedKey = key;
    m_releaseTimer.start();
}

void MediaKeyFilter::finishRelease()
{
    m_releaseTimer.stop();
    // Taking the key out first makes any later call with nothing pending do nothing, such as a
    // timeout after an earlier finish.
    const std::optional<int> key = std::exchange(m_releasedKey, std::nullopt);
    if (!key)
        return;
    m_heldKeys.remove(*key);
    if (const auto command = commandForRelease(*key))
        RemoteControlCenter::shared().send(*command);
}

} // namespace pt
