#pragma once

#include <QString>

namespace pt::AudioSession {

// Posted when another program takes or gives back the audio output. User info
// "AudioSessionInterruptionTypeKey": 1 when the interruption began, 0 when it ended.
inline const QString InterruptionNotification =
    QStringLiteral("AudioSessionInterruptionNotification");
inline const QString InterruptionTypeKey = QStringLiteral("AudioSessionInterruptionTypeKey");
constexpr int InterruptionBegan = 1;
constexpr int InterruptionEnded = 0;

} // namespace pt::AudioSession
