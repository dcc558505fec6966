#pragma once

namespace pt {

// The commands remote controls (media keys, the desktop's player controls) send.
enum class RemoteCommand {
    Play,
    Pause,
    TogglePlayPause,
    Stop,
    NextTrack,
    PreviousTrack,
    BeginSeekingBackward,
    EndSeekingBackward,
    BeginSeekingForward,
    EndSeekingForward,
    // The desktop's player controls move to a position in the track (positionSeconds).
    ChangePlaybackPosition,
};

// One remote-control event: the command and, for ChangePlaybackPosition, where to go.
struct RemoteControlEvent
{
    // Implicit on purpose: every command but one is the whole event.
    RemoteControlEvent(RemoteCommand command, double positionSeconds = 0)
        : command(command), positionSeconds(positionSeconds)
    {
    }

    RemoteCommand command;
    double positionSeconds = 0;

    bool operator==(const RemoteControlEvent &) const = default;
};

} // namespace pt
