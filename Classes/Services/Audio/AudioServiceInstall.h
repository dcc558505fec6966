#pragma once

// Puts the audio player behind the application's seams: remote-control events reach it, the
// screen stays on while music plays, and the desktop's media controls see it (when a session
// bus is there). Called once at start.
namespace AudioServiceInstall {

void install();

} // namespace AudioServiceInstall
