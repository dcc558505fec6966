#pragma once

#include "Platform/Storage/TaskQueue/TaskQueue.h"

#include <QThread>
#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

namespace pt::test {

// A clock the test moves by hand; read from the shared worker, so atomic.
class FakeClock
{
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC))
        : m_ms(std::make_shared<std::atomic<qint64>>(start.toMSecsSinceEpoch()))
    {
    }
    TaskQueue::Clock clock() const
    {
        return [ms = m_ms] { return QDateTime::fromMSecsSinceEpoch(ms->load(), Qt::UTC); };
    }
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(m_ms->load(), Qt::UTC); }
    void advance(std::chrono::milliseconds by) { *m_ms += by.count(); }
    void set(const QDateTime &when) { *m_ms = when.toMSecsSinceEpoch(); }

private:
    std::shared_ptr<std::atomic<qint64>> m_ms;
};

// An execution block that records each task it receives and holds its completion until the
// test reports a result.
class TaskRecorder
{
public:
    TaskQueue::Handler handler()
    {
        return [this](const Task &task, TaskCompletion completion) {
            std::lock_guard lock(m_mutex);
            m_started.push_back(task);
            m_threads.push_back(QThread::currentThread());
            m_pending.push_back(std::move(completion));
        };
    }
    int startedCount() const
    {
        std::lock_guard lock(m_mutex);
        return int(m_started.size());
    }
    Task started(int index) const
    {
        std::lock_guard lock(m_mutex);
        return m_started.at(std::size_t(index));
    }
    std::vector<QThread *> threads() const
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }
    // Reports the result of the oldest task still waiting for one.
    void complete(TaskResult result)
    {
        std::optional<TaskCompletion> completion;
        {
            std::lock_guard lock(m_mutex);
            if (m_pending.empty())
                return;
            completion = std::move(m_pending.front());
            m_pending.pop_front();
        }
        (*completion)(result);
    }

private:
    mutable std::mutex m_mutex; // guards everything below; the worker writes, the test reads
    std::vector<Task> m_started;
    std::vector<QThread *> m_threads;
    std::deque<TaskCompletion> m_pending;
};

} // namespace pt::test
