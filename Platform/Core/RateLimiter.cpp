#include "Platform/Core/RateLimiter.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace pt {

RateLimiter &RateLimiter::shared()
{
    static RateLimiter limiter;
    return limiter;
}

namespace {

// A limit from a setting may be any double: one beyond the 64-bit range of milliseconds holds
// for ever, one that is not a number not at all.
qint64 limitInMilliseconds(double seconds)
{
    const double milliseconds = seconds * 1000.0;
    if (std::isnan(milliseconds) || milliseconds <= 0)
        return 0;
    if (milliseconds >= 0x1p63)
        return std::numeric_limits<qint64>::max();
    return static_cast<qint64>(milliseconds);
}

} // namespace

RateLimiter::RateLimiter() = default;

qint64 RateLimiter::nowLocked() const
{
    if (m_clock)
        return m_clock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool RateLimiter::execute(const QString &name, double limitSeconds,
                          const std::function<void()> &block)
{
    {
        std::lock_guard lock(m_mutex);
        const qint64 now = nowLocked();
        const auto last = m_lastRun.constFind(name);
        const qint64 limitMs = limitInMilliseconds(limitSeconds);
        if (last != m_lastRun.constEnd() && now - *last < limitMs)
            return false;
        // Recorded before the block runs, so a second caller racing this one is declined.
        m_lastRun.insert(name, now);
    }
    if (block)
        block();
    return true;
}

void RateLimiter::reset(const QString &name)
{
    std::lock_guard lock(m_mutex);
    m_lastRun.remove(name);
}

void RateLimiter::resetAll()
{
    std::lock_guard lock(m_mutex);
    m_lastRun.clear();
}

void RateLimiter::setClock(Clock clock)
{
    std::lock_guard lock(m_mutex);
    m_clock = std::move(clock);
}

} // namespace pt
