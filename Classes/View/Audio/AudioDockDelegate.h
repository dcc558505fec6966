#pragma once

// What a screen that hosts the mini player answers.
class AudioDockDelegate
{
public:
    virtual ~AudioDockDelegate() = default;

    // The dock was tapped: push the initial screen of the "Audio" storyboard, animated.
    virtual void openAudioPlayer() = 0;
    // The dock refreshed: show the dock again (the host's showAudioDock).
    virtual void playerStateChanged() = 0;
};
