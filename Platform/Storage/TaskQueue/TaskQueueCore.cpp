#include "Platform/Storage/TaskQueue/TaskQueueCore.h"

#include "Platform/Storage/TaskQueue/TaskQueueLog.h"
#include "Platform/Storage/TaskQueue/TaskWorker.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>

Q_LOGGING_CATEGORY(lcTaskQueue, "pt.taskqueue")

namespace pt {

struct TaskCompletion::State
{
    std::shared_ptr<detail::TaskQueueCore> queue;
    Task task;
    std::atomic_bool reported{false}; // the first report wins; any thread

    void report(TaskResult result)
    {
        if (!reported.exchange(true))
            queue->report(task, result);
    }

    ~State()
    {
        if (!reported) {
            qCWarning(lcTaskQueue) << "Task" << task.name << "ended without a result; failed";
            report(TaskResult::Failed);
        }
    }
};

void TaskCompletion::operator()(TaskResult result) const
{
    m_state->report(result);
}

namespace detail {

namespace {
// 2^30 intervals is far beyond any sensible wait; the cap keeps the arithmetic finite.
constexpr int kMaxBackoffExponent = 30;
constexpr qint64 kMaxDelayMs = qint64(365) * 24 * 3600 * 1000;
} // namespace

TaskQueueCore::TaskQueueCore(const QString &path, Clock clock)
    : m_store(path), m_clock(std::move(clock))
{
}

void TaskQueueCore::setBackoffAllowed(bool allowed)
{
    std::lock_guard lock(m_mutex);
    m_backoffAllowed = allowed;
}

void TaskQueueCore::setInterval(std::chrono::milliseconds interval)
{
    std::lock_guard lock(m_mutex);
    m_interval = std::max(interval, std::chrono::milliseconds(0));
}

std::chrono::milliseconds TaskQueueCore::interval() const
{
    std::lock_guard lock(m_mutex);
    return m_interval;
}

void TaskQueueCore::setRetryWithBackoffByDefault(bool retry)
{
    std::lock_guard lock(m_mutex);
    m_retryWithBackoffByDefault = retry;
}

bool TaskQueueCore::retryWithBackoffByDefault() const
{
    std::lock_guard lock(m_mutex);
    return m_retryWithBackoffByDefault;
}

void TaskQueueCore::setHandler(Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

std::optional<Task> TaskQueueCore::takeNextDue()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_handler)
            return std::nullopt;
    }
    return m_store.nextDue(now().toMSecsSinceEpoch());
}

void TaskQueueCore::execute(const Task &task)
{
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        handler = m_handler;
    }
    auto state = std::make_shared<TaskCompletion::State>();
    state->queue = shared_from_this();
    state->task = task;
    TaskCompletion completion(state);
    try {
        handler(task, completion);
    } catch (const std::exception &e) {
        qCWarning(lcTaskQueue) << "Task" << task.name << "threw:" << e.what();
        completion(TaskResult::Failed);
    } catch (...) {
        qCWarning(lcTaskQueue) << "Task" << task.name << "threw";
        completion(TaskResult::Failed);
    }
}

std::chrono::milliseconds TaskQueueCore::retryDelay(const Task &task) const
{
    bool backoff;
    qint64 intervalMs;
    {
        std::lock_guard lock(m_mutex);
        backoff = m_backoffAllowed && task.retryWithBackoff;
        intervalMs = m_interval.count();
    }
    if (!backoff)
        return std::chrono::milliseconds(intervalMs);
    // 2^retries intervals, due one second early so that the poll falling on that boundary
    // already finds the task due.
    const int exponent = std::clamp(task.retryCount, 0, kMaxBackoffExponent);
    const double delay = std::ldexp(double(intervalMs), exponent) - 1000.0;
    return std::chrono::milliseconds(qint64(std::clamp(delay, 0.0, double(kMaxDelayMs))));
}

void TaskQueueCore::report(const Task &task, TaskResult result)
{
    switch (result) {
    case TaskResult::Done:
    case TaskResult::Abandoned:
        m_store.remove(task.id);
        break;
    case TaskResult::Failed:
        if (task.retryCount >= int(task.maxRetries)) {
            qCDebug(lcTaskQueue) << "Task" << task.name << "dropped after" << task.retryCount
                                 << "retries";
            m_store.remove(task.id);
        } else {
            const qint64 due = now().toMSecsSinceEpoch() + retryDelay(task).count();
            m_store.reschedule(task.id, task.retryCount + 1, due);
        }
        break;
    }
    TaskWorker::shared().taskFinished();
}

} // namespace detail
} // namespace pt
