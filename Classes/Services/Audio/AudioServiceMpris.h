#pragma once

class AudioService;
namespace pt {
class MprisService;
}

// The music player as the desktop's player controls see it over MPRIS.
namespace AudioServiceMpris {

// Makes the published player follow the service: the track it is on and its neighbours in
// the playlist, the engine's state and live position, the seeks it makes; and names it with
// the application's display name and desktop file. Where the desktop's commands go is the
// MprisService's handler's business.
void follow(pt::MprisService &mpris, AudioService &service);

// The name of the application's desktop file, without ".desktop".
inline constexpr const char *DesktopEntry = "pulsetide";

} // namespace AudioServiceMpris
