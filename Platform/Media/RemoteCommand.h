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
};

} // namespace pt
