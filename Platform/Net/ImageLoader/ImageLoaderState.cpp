/*
 * Keeps the waiters and jobs of the loader under one mutex. Waiters map an id to its key and
 * completion; jobs map a key to the ids that wait on its running fetch. Completions are posted to
 * the main thread and taken out of the waiter map only there, so a cancel made before the posted
 * call runs prevents the completion. The usual order is addWaiter, then joinJob or a direct
 * deliver, and at the end either finishJob or cancel.
 */
#include "Platform/Net/ImageLoader/ImageLoaderState.h"

#include "Platform/Core/Dispatch.h"
#include "Platform/Net/ImageLoader/ImageLoader.h"

namespace pt::detail {

quint64 ImageLoaderState::addWaiter(const QString &key, ImageSource::Completion done)
{
    std::lock_guard lock(m_mutex);
    // Pre-incremented, so ids start at 1 and 0 is never handed out.
    const quint64 id = ++m_lastId;
    m_waiters.emplace(id, Waiter{key, std::move(done)});
    return id;
}

bool ImageLoaderState::joinJob(quint64 id, const QString &key)
{
    std::lock_guard lock(m_mutex);
    // operator[] creates an empty list for a new key, so a size of 1 after the append marks the
    // first waiter.
    QList<quint64> &ids = m_jobs[key];
    ids.append(id);
    return ids.size() == 1;
}

bool ImageLoaderState::hasWaiters(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    // Entries are erased when they empty (cancel) or are taken (finishJob), so the presence of a
    // key means someone waits.
    return m_jobs.contains(key);
}

bool ImageLoaderState::cancel(quint64 id, QString *key)
{
    std::lock_guard lock(m_mutex);
    const auto waiter = m_waiters.find(id);
    if (waiter == m_waiters.end())
        return false;
    *key = waiter->second.key;
    m_waiters.erase(waiter);
    const auto job = m_jobs.find(*key);
    // The job may already have been taken by finishJob; its delivery is then posted, and
    // takeWaiter finds nothing.
    if (job == m_jobs.end())
        return false;
    job->removeAll(id);
    if (!job->isEmpty())
        return false;
    m_jobs.erase(job);
    return true;
}

void ImageLoaderState::finishJob(const QString &key, const QImage &image, bool fromNetwork,
                                 const std::optional<Error> &error)
{
    QList<quint64> ids;
    {
        std::lock_guard lock(m_mutex);
        // Taking the job out means a later load of the same key starts a new job instead of
        // joining this one.
        ids = m_jobs.take(key);
    }
    for (const quint64 id : ids)
        deliver(id, image, fromNetwork, error);
}

void ImageLoaderState::deliver(quint64 id, const QImage &image, bool fromNetwork,
                               std::optional<Error> error)
{
    // The posted call holds the state weakly, so a state whose loader is gone is neither kept
    // alive nor used.
    std::weak_ptr<ImageLoaderState> weak = weak_from_this();
    Dispatch::main([weak, id, image, fromNetwork, error = std::move(error)] {
        const auto state = weak.lock();
        if (!state)
            return;
        // Taken only now, so that a cancel made before this point still wins.
        if (const auto done = state->takeWaiter(id))
            done(image, fromNetwork, error);
    });
}

ImageSource::Completion ImageLoaderState::takeWaiter(quint64 id)
{
    std::lock_guard lock(m_mutex);
    const auto waiter = m_waiters.find(id);
    if (waiter == m_waiters.end())
        return {};
    ImageSource::Completion done = std::move(waiter->second.done);
    m_waiters.erase(waiter);
    return done;
}

qint64 ImageLoaderState::maxBodyBytes() const
{
    std::function<qint64()> limit;
    {
        std::lock_guard lock(m_mutex);
        limit = m_maxBodyBytes;
    }
    // The limit is called outside the lock. An answer of 0 or -1 becomes 8388608 bytes.
    const qint64 bytes = limit ? limit() : 0;
    return bytes > 0 ? bytes : ImageLoader::kDefaultMaxBodyBytes;
}

void ImageLoaderState::setMaxBodyBytes(std::function<qint64()> limit)
{
    std::lock_guard lock(m_mutex);
    m_maxBodyBytes = std::move(limit);
}

} // namespace pt::detail
