#pragma once

// Puts the audio player behind the application's seams: remote-control events (the keyboard's
// media keys, the desktop's player controls over MPRIS) reach it through the application
// delegate, and the screen stays on while music plays (the desktop's screensaver is held off
// when a session bus offers that). Called once at start; the player itself is built on its
// first use (a screen that plays or shows it, a remote-control event), and is wired up then.
namespace AudioServiceInstall {

void install();

} // namespace AudioServiceInstall
