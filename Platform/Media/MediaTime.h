#pragma once

#include <QtGlobal>
#include <cmath>
#include <limits>

// Positions cross three units on their way from the desktop to the decoder: MPRIS speaks in
// signed 64-bit microseconds, the player in double seconds, GStreamer in signed 64-bit
// nanoseconds. Each of them takes any value another program sends, so every conversion
// saturates instead of overflowing.
namespace pt::MediaTime {

constexpr double MicrosecondsPerSecond = 1e6;
constexpr double NanosecondsPerSecond = 1e9;

// Seconds as whole ticks (ticksPerSecond of them a second), within 0..INT64_MAX: NaN and
// anything below 0 give 0, anything too large INT64_MAX.
inline qint64 ticksFromSeconds(double seconds, double ticksPerSecond)
{
    const double ticks = seconds * ticksPerSecond;
    if (!(ticks > 0))
        return 0;
    // 2^63 is the first double past INT64_MAX; every double below it converts exactly enough.
    if (ticks >= 9223372036854775808.0)
        return std::numeric_limits<qint64>::max();
    return qint64(ticks);
}

inline qint64 microsecondsFromSeconds(double seconds)
{
    return ticksFromSeconds(seconds, MicrosecondsPerSecond);
}

inline double secondsFromMicroseconds(qint64 microseconds)
{
    return double(microseconds) / MicrosecondsPerSecond;
}

// a + b, held at the ends of the range instead of wrapping.
inline qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

// Where a seek asked for at `seconds` lands in a track of `lengthSeconds` (0: not known yet):
// NaN means no seek at all (nothing to go to), anything before the start is the start, and
// anything past a known end is the end, from which the player moves on as from a track played
// out. An unknown length leaves the target as it is; the ticks conversion bounds it.
inline double seekTarget(double seconds, double lengthSeconds)
{
    if (std::isnan(seconds))
        return seconds;
    double target = seconds > 0 ? seconds : 0.0;
    if (lengthSeconds > 0 && target > lengthSeconds)
        target = lengthSeconds;
    return target;
}

} // namespace pt::MediaTime
