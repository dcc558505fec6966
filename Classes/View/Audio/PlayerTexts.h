#pragma once

#include "Services/Audio/CurrentTrackInfo.h"

#include <QString>
#include <cmath>

// The texts the player screen, the mini player and the playlist screen show.
namespace PlayerTexts {

// A played amount as the whole seconds shown: rounded to the nearest, never below 0.
inline uint wholeSeconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    return uint(std::floor(seconds + 0.5));
}

// "2. Song": the track's 1-based number and its title; nothing while no track is current.
inline QString trackTitle(const CurrentTrackInfo &info)
{
    if (!info.track)
        return {};
    return QStringLiteral("%1. %2").arg(info.trackIndex).arg(info.track->title());
}

// "3." for the track at index 2.
inline QString playlistPosition(quint64 index)
{
    return QStringLiteral("%1.").arg(index + 1);
}

} // namespace PlayerTexts
