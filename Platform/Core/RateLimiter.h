#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <mutex>

namespace pt {

// Runs a block under a name at most once within a limit: execute() runs the block only when no
// block ran under that name during the last limitSeconds. Times come from a monotonic clock,
// which tests replace.
class RateLimiter
{
public:
    // Milliseconds on a monotonic scale.
    using Clock = std::function<qint64()>;

    static RateLimiter &shared();
    RateLimiter();

    // Answers whether the block ran. The block runs on the calling thread, outside any lock.
    bool execute(const QString &name, double limitSeconds, const std::function<void()> &block);
    // Forgets the last run under the name (or every name), so the next execute runs.
    void reset(const QString &name);
    void resetAll();

    // Test hook: an empty clock restores the monotonic one.
    void setClock(Clock clock);

private:
    qint64 nowLocked() const;

    mutable std::mutex m_mutex; // guards m_lastRun and m_clock; callers on any thread
    QHash<QString, qint64> m_lastRun;
    Clock m_clock;
};

} // namespace pt
