#pragma once

// The "Audio" storyboard: its initial scene is the player screen.
namespace AudioStoryboard {

void registerAudioStoryboard();

} // namespace AudioStoryboard
