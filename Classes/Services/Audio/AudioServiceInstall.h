#pragma once

// Puts the audio player behind the application's seams: remote-control events (the keyboard's
// media keys, the desktop's player controls over MPRIS) reach it through the application
// delegate, and the screen stays on while music plays (the desktop's screensaver is held off
// when a session bus offers that). Called once at start.
namespace AudioServiceInstall {

void install();

} // namespace AudioServiceInstall
