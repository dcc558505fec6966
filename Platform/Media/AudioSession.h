#pragma once

#include <QString>

namespace pt::AudioSession {

// Posted when another program takes or gives back the audio output: GstAudioEngine posts it
// when the sound server corks or uncorks its stream (the sink's request to pause or to play,
// e.g. pulsesink while a call takes the output). Main thread. User info
// "AudioSessionInterruptionTypeKey": 1 when the interruption began, 0 when it ended.
inline const QString InterruptionNotification =
    QStringLiteral("AudioSessionInterruptionNotification");
inline const QString InterruptionTypeKey = QStringLiteral("AudioSessionInterruptionTypeKey");
constexpr int InterruptionBegan = 1;
constexpr int InterruptionEnded = 0;

} // namespace pt::AudioSession
