/*
 * Registers the "Audio" storyboard in the shared registry, with a factory that builds a new
 * AudioViewController each time its initial scene is asked for.
 */
#include "View/Audio/AudioStoryboard.h"

#include "Platform/UI/Storyboard.h"
#include "View/Audio/AudioViewController.h"

namespace AudioStoryboard {

void registerAudioStoryboard()
{
    pt::Storyboard &audio =
        pt::StoryboardRegistry::shared().registerStoryboard(QStringLiteral("Audio"));
    audio.setInitialScene(QStringLiteral("AudioViewController"),
                          [] { return std::make_unique<AudioViewController>(); });
}

} // namespace AudioStoryboard
