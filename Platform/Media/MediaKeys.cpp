#include "Platform/Media/MediaKeys.h"

#include "Platform/Media/RemoteControlCenter.h"

#include <QKeyEvent>
#include <optional>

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

} // namespace

bool MediaKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    const auto *keyEvent = static_cast<QKeyEvent *>(event);
    const int key = keyEvent->key();
    const bool pressed = type == QEvent::KeyPress;
    const bool ours = commandForPress(key).has_value();
    if (!ours)
        return QObject::eventFilter(watched, event);
    // A held key repeats its press (and release, on X11): only the first press and the last
    // release count.
    if (!keyEvent->isAutoRepeat()) {
        if (const auto command = pressed ? commandForPress(key) : commandForRelease(key))
            RemoteControlCenter::shared().send(*command);
    }
    // Taken here, so that it is neither seen twice on its way up nor typed anywhere.
    return true;
}

} // namespace pt
