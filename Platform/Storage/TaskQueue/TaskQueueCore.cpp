#include "Platform/Storage/TaskQueue/TaskQueueCore.h"

#include "Platform/Core/Dispatch.h"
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

void TaskCompletion::inBackground(TaskResult result) const
{
    Dispatch::global([state = m_state, result] { state->report(result); });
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

QList<EnqueueResult> TaskQueueCore::enqueueAll(const QList<TaskStore::NewTask> &tasks)
{
    recordPending();
    QList<EnqueueResult> results(tasks.size(), EnqueueResult::Failed);
    // Only a finished task whose row could not be deleted holds its name in the file: with
    // none, no name needs looking up.
    bool anyUnrecorded = false;
    {
        std::lock_guard lock(m_unrecordedMutex);
        anyUnrecorded = !m_unrecorded.empty();
    }
    QList<TaskStore::NewTask> insertable;
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        if (auto held = anyUnrecorded ? m_store.find(tasks[i].name) : std::nullopt;
            held && !applyUnrecorded(*held)) {
            // Finished, but its row could not be deleted: the name is still taken in the file.
            qCWarning(lcTaskQueue) << "Task" << tasks[i].name
                                   << "cannot be queued again until its last result is stored";
            continue;
        }
        insertable.append(tasks[i]);
        positions.append(i);
    }
    const QList<EnqueueResult> inserted = m_store.insertAll(insertable);
    for (qsizetype j = 0; j < inserted.size(); ++j)
        results[positions[j]] = inserted[j];
    return results;
}

std::optional<Task> TaskQueueCore::find(const QString &name)
{
    auto task = m_store.find(name);
    if (task && !applyUnrecorded(*task))
        return std::nullopt;
    return task;
}

int TaskQueueCore::count()
{
    int finished = 0;
    {
        std::lock_guard lock(m_unrecordedMutex);
        for (const auto &entry : m_unrecorded)
            finished += entry.second.finished ? 1 : 0;
    }
    return std::max(m_store.count() - finished, 0);
}

std::optional<Task> TaskQueueCore::takeNextDue()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_handler)
            return std::nullopt;
    }
    recordPending();
    const qint64 nowMs = now().toMSecsSinceEpoch();
    return m_store.nextDue(nowMs, [this, nowMs](Task &task) {
        return applyUnrecorded(task) && task.availableAt.toMSecsSinceEpoch() <= nowMs;
    });
}

bool TaskQueueCore::applyUnrecorded(Task &task)
{
    std::lock_guard lock(m_unrecordedMutex);
    const auto it = m_unrecorded.find(task.id);
    if (it == m_unrecorded.end())
        return true;
    if (it->second.finished)
        return false;
    task.retryCount = it->second.retryCount;
    task.availableAt = QDateTime::fromMSecsSinceEpoch(it->second.availableAtMs, Qt::UTC);
    return true;
}

void TaskQueueCore::remember(const Task &task, const Unrecorded &outcome, bool recorded)
{
    std::lock_guard lock(m_unrecordedMutex);
    if (recorded) {
        m_unrecorded.erase(task.id);
        return;
    }
    qCWarning(lcTaskQueue) << "Task" << task.name
                           << "result could not be stored; the queue keeps it in memory";
    m_unrecorded[task.id] = outcome;
}

void TaskQueueCore::recordPending()
{
    std::vector<std::pair<qint64, Unrecorded>> pending;
    {
        std::lock_guard lock(m_unrecordedMutex);
        pending.assign(m_unrecorded.begin(), m_unrecorded.end());
    }
    for (const auto &[id, outcome] : pending) {
        const bool recorded =
            outcome.finished ? m_store.remove(id)
                             : m_store.reschedule(id, outcome.retryCount, outcome.availableAtMs);
        if (!recorded)
            return; // the store still refuses writes: the next look tries again
        std::lock_guard lock(m_unrecordedMutex);
        // A newer result reported meanwhile stays until it is written itself.
        if (const auto it = m_unrecorded.find(id);
            it != m_unrecorded.end() && it->second == outcome)
            m_unrecorded.erase(it);
    }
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
    Unrecorded outcome;
    bool recorded = false;
    if (result == TaskResult::Failed && task.retryCount < int(task.maxRetries)) {
        outcome.retryCount = task.retryCount + 1;
        outcome.availableAtMs = now().toMSecsSinceEpoch() + retryDelay(task).count();
        recorded = m_store.reschedule(task.id, outcome.retryCount, outcome.availableAtMs);
    } else {
        if (result == TaskResult::Failed)
            qCDebug(lcTaskQueue) << "Task" << task.name << "dropped after" << task.retryCount
                                 << "retries";
        outcome.finished = true;
        recorded = m_store.remove(task.id);
    }
    remember(task, outcome, recorded);
    TaskWorker::shared().taskFinished();
}

} // namespace detail
} // namespace pt
