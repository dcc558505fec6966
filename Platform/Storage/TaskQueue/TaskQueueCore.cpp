/*
 * Runs the store side of a task queue: it tracks names in memory, writes enqueues on a serial
 * store queue, hands due tasks to the handler and records their results. m_names mirrors which
 * names the file holds, so enqueue checks and count need no disk. plan reserves names on the
 * caller's thread before write inserts them on the store queue. Each run gets a completion that
 * reports once, and record then reschedules or removes the row. A result the store refuses stays
 * in m_unrecorded, overrides what the store returns, and is retried by recordPending before each
 * write or lookup of due tasks.
 */
#include "Platform/Storage/TaskQueue/TaskQueueCore.h"

#include "Platform/Storage/TaskQueue/TaskQueueLog.h"
#include "Platform/Storage/TaskQueue/TaskWorker.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>

Q_LOGGING_CATEGORY(lcTaskQueue, "pt.taskqueue")

namespace pt {

// Shared by every copy of one TaskCompletion; it keeps the core alive, so a late report still has
// its queue.
struct TaskCompletion::State
{
    std::shared_ptr<detail::TaskQueueCore> queue;
    Task task;
    std::atomic_bool reported{false}; // the first report wins; any thread

    void report(TaskResult result)
    {
        // exchange checks and marks in one step, so when two threads report at once only one
        // reaches the queue.
        if (!reported.exchange(true))
            queue->report(task, result);
    }

    ~State()
    {
        // Runs when the last copy is dropped: a handler that never reported still ends its task
        // with a Failed report.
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
    // Same path as operator(): report only queues the write on the store queue.
    m_state->report(result);
}

namespace detail {

namespace {
// 2^30 intervals is far beyond any sensible wait; the cap keeps the arithmetic finite.
constexpr int kMaxBackoffExponent = 30;
// One year in milliseconds, the longest retry delay.
constexpr qint64 kMaxDelayMs = qint64(365) * 24 * 3600 * 1000;
} // namespace

TaskQueueCore::TaskQueueCore(const QString &path, Clock clock)
    : m_store(path), m_clock(std::move(clock))
{
    // Names left in the file from an earlier run count as queued from the start.
    for (const QString &name : m_store.names())
        m_names.emplace(name, NameState::Queued);
}

void TaskQueueCore::setBackoffAllowed(bool allowed)
{
    std::lock_guard lock(m_mutex);
    m_backoffAllowed = allowed;
}

void TaskQueueCore::setInterval(std::chrono::milliseconds interval)
{
    std::lock_guard lock(m_mutex);
    // A negative interval is held at 0.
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

void TaskQueueCore::enqueueAll(const QList<TaskStore::NewTask> &tasks)
{
    if (tasks.isEmpty())
        return;
    // plan runs now on the caller's thread, so the names are taken before this returns; the tasks
    // and the plan are captured by value.
    m_storeQueue.async([this, tasks, planned = plan(tasks)] { write(tasks, planned); });
}

QList<EnqueueResult> TaskQueueCore::enqueueAllAndWait(const QList<TaskStore::NewTask> &tasks)
{
    QList<EnqueueResult> results;
    const QList<Planned> planned = plan(tasks);
    // Blocks until the block has run on the store queue, so the results are filled in before the
    // return.
    m_storeQueue.sync([&] { results = write(tasks, planned); });
    return results;
}

QList<TaskQueueCore::Planned> TaskQueueCore::plan(const QList<TaskStore::NewTask> &tasks)
{
    QList<Planned> planned(tasks.size());
    if (m_store.openError())
        return planned;                                 // all failed
    std::unordered_map<QString, qsizetype> firstOfName; // this batch's own repeats
    std::lock_guard lock(m_namesMutex);
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        const QString &name = tasks[i].name;
        // A name already seen in this batch points at its first entry: for example, names a, b, a
        // that nobody holds plan as Insert, Insert, then SameAsEarlier of entry 0.
        if (const auto repeat = firstOfName.find(name); repeat != firstOfName.end()) {
            planned[i] = {Planned::SameAsEarlier, repeat->second};
            continue;
        }
        firstOfName.emplace(name, i);
        const auto held = m_names.find(name);
        if (held == m_names.end()) {
            // Queued from now on: a second enqueue before the write finds it.
            m_names.emplace(name, NameState::Queued);
            planned[i].kind = Planned::Insert;
        } else {
            // A Finished name is one whose removal the store has not yet written; write looks at
            // it again, since the removal may have been recorded by then.
            planned[i].kind =
                held->second == NameState::Queued ? Planned::AlreadyQueued : Planned::AfterFinished;
        }
    }
    return planned;
}

QList<EnqueueResult> TaskQueueCore::write(const QList<TaskStore::NewTask> &tasks,
                                          const QList<Planned> &planned)
{
    QList<EnqueueResult> results(tasks.size(), EnqueueResult::Failed);
    if (m_store.openError())
        return results;
    // Results refused earlier are written first, which may free Finished names before they are
    // checked below.
    recordPending();
    QList<TaskStore::NewTask> insertable;
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        switch (planned[i].kind) {
        case Planned::Insert:
            break;
        case Planned::AfterFinished: {
            // Only once its last result is stored does the file give the name up.
            std::lock_guard lock(m_namesMutex);
            const auto held = m_names.find(tasks[i].name);
            // The pending removal was recorded meanwhile, so the name is free and is taken now for
            // this insert.
            if (held == m_names.end()) {
                m_names.emplace(tasks[i].name, NameState::Queued);
                break;
            }
            if (held->second == NameState::Queued) {
                results[i] = EnqueueResult::AlreadyQueued;
                continue;
            }
            qCWarning(lcTaskQueue) << "Task" << tasks[i].name
                                   << "cannot be queued again until its last result is stored";
            // Still Finished: the old row remains in the file, so this task's result stays Failed.
            continue;
        }
        case Planned::AlreadyQueued:
            results[i] = EnqueueResult::AlreadyQueued;
            continue;
        case Planned::SameAsEarlier:
        case Planned::Failed:
            continue;
        }
        insertable.append(tasks[i]);
        positions.append(i);
    }
    // The j-th answer belongs to tasks[positions[j]].
    const QList<EnqueueResult> inserted = m_store.insertAll(insertable);
    bool added = false;
    for (qsizetype j = 0; j < inserted.size(); ++j) {
        const qsizetype i = positions[j];
        results[i] = inserted[j];
        added = added || inserted[j] == EnqueueResult::Added;
        if (inserted[j] == EnqueueResult::Failed)
            setName(tasks[i].name, std::nullopt); // not in the file after all
    }
    // A repeat within the batch shares the fate of the first of its name.
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        if (planned[i].kind == Planned::SameAsEarlier) {
            const EnqueueResult first = results[planned[i].earlier];
            // A repeat fails with its first entry and otherwise counts as AlreadyQueued, whether
            // the first entry was Added or AlreadyQueued.
            results[i] = first == EnqueueResult::Failed ? first : EnqueueResult::AlreadyQueued;
        }
    }
    // The worker is woken only when a row was actually added.
    if (added)
        TaskWorker::shared().kick();
    return results;
}

void TaskQueueCore::setName(const QString &name, std::optional<NameState> state)
{
    std::lock_guard lock(m_namesMutex);
    if (state)
        m_names.insert_or_assign(name, *state);
    else
        m_names.erase(name);
}

bool TaskQueueCore::isQueued(const QString &name) const
{
    std::lock_guard lock(m_namesMutex);
    const auto held = m_names.find(name);
    // A Finished name is held but not queued, so hasTaskNamed and count leave it out.
    return held != m_names.end() && held->second == NameState::Queued;
}

int TaskQueueCore::count() const
{
    std::lock_guard lock(m_namesMutex);
    return int(std::count_if(m_names.begin(), m_names.end(),
                             [](const auto &entry) { return entry.second == NameState::Queued; }));
}

std::optional<Task> TaskQueueCore::find(const QString &name)
{
    std::optional<Task> task;
    m_storeQueue.sync([&] {
        task = m_store.find(name);
        // A result held in memory overrides the row: a finished one hides the task, and a retry
        // replaces its count and due time.
        if (task && !applyUnrecorded(*task))
            task.reset();
    });
    return task;
}

std::optional<Task> TaskQueueCore::takeNextDue()
{
    {
        std::lock_guard lock(m_mutex);
        // Without a handler no task is taken, so the worker has nothing to run.
        if (!m_handler)
            return std::nullopt;
    }
    std::optional<Task> due;
    m_storeQueue.sync([&] {
        // Held results are written first, so that nextDue works on rows that reflect them.
        recordPending();
        const qint64 nowMs = now().toMSecsSinceEpoch();
        due = m_store.nextDue(nowMs, [this, nowMs](Task &task) {
            // A row that is due by its own time but whose unrecorded retry falls later is skipped
            // here.
            return applyUnrecorded(task) && task.availableAt.toMSecsSinceEpoch() <= nowMs;
        });
    });
    return due;
}

bool TaskQueueCore::applyUnrecorded(Task &task)
{
    std::lock_guard lock(m_unrecordedMutex);
    const auto it = m_unrecorded.find(task.id);
    if (it == m_unrecorded.end())
        return true;
    // Finished in memory: treated as gone although its row is still in the file.
    if (it->second.finished)
        return false;
    task.retryCount = it->second.retryCount;
    task.availableAt = QDateTime::fromMSecsSinceEpoch(it->second.availableAtMs, Qt::UTC);
    return true;
}

void TaskQueueCore::remember(const Task &task, const Unrecorded &outcome, bool recorded)
{
    {
        std::lock_guard lock(m_unrecordedMutex);
        if (recorded) {
            // A stored result clears any older held result for the task.
            m_unrecorded.erase(task.id);
        } else {
            qCWarning(lcTaskQueue) << "Task" << task.name
                                   << "result could not be stored; the queue keeps it in memory";
            m_unrecorded[task.id] = outcome;
        }
    }
    // Given up only after the row is gone: an enqueue meanwhile finds the name still taken
    // rather than writing a row the file would ignore.
    if (outcome.finished)
        setName(task.name, recorded ? std::nullopt : std::optional(NameState::Finished));
}

void TaskQueueCore::recordPending()
{
    std::vector<std::pair<qint64, Unrecorded>> pending;
    {
        std::lock_guard lock(m_unrecordedMutex);
        // Copied under the lock, so the store writes run without holding it.
        pending.assign(m_unrecorded.begin(), m_unrecorded.end());
    }
    for (const auto &[id, outcome] : pending) {
        const bool recorded =
            outcome.finished ? m_store.remove(id)
                             : m_store.reschedule(id, outcome.retryCount, outcome.availableAtMs);
        if (!recorded)
            return; // the store still refuses writes: the next look tries again
        if (outcome.finished)
            setName(outcome.name, std::nullopt);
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
        // Copied under the lock and called outside it, so setHandler on another thread does not
        // wait for a running task.
        handler = m_handler;
    }
    auto state = std::make_shared<TaskCompletion::State>();
    // shared_from_this needs the core to be owned by a shared_ptr, as TaskQueue owns it.
    state->queue = shared_from_this();
    state->task = task;
    TaskCompletion completion(state);
    try {
        handler(task, completion);
    } catch (const std::exception &e) {
        qCWarning(lcTaskQueue) << "Task" << task.name << "threw:" << e.what();
        // A throwing handler counts as failed; if it had already reported, this report is ignored.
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
    // For example, an interval of 30000 ms with retryCount 2 gives 30000 × 2^2 − 1000 = 119000 ms,
    // and retryCount 0 gives 29000 ms; intervals under one second at retryCount 0 clamp to 0.
    const double delay = std::ldexp(double(intervalMs), exponent) - 1000.0;
    return std::chrono::milliseconds(qint64(std::clamp(delay, 0.0, double(kMaxDelayMs))));
}

void TaskQueueCore::report(const Task &task, TaskResult result)
{
    // A retry waits from when the result came, not from when the store's queue got to it.
    const qint64 reportedAtMs = now().toMSecsSinceEpoch();
    // The queue runs what is queued before it goes, so `this` outlives the block.
    m_storeQueue.async([this, task, result, reportedAtMs] {
        record(task, result, reportedAtMs);
        // Called after record, so the worker hears of the task's end only once its result is
        // stored or held in memory.
        TaskWorker::shared().taskFinished();
    });
}

void TaskQueueCore::record(const Task &task, TaskResult result, qint64 reportedAtMs)
{
    Unrecorded outcome;
    outcome.name = task.name;
    bool recorded = false;
    // retryCount counts earlier failures, so maxRetries 10 allows ten reschedules: at 9 the task
    // moves to 10, and at 10 the next failure removes it. Done and Abandoned always remove the
    // row.
    if (result == TaskResult::Failed && task.retryCount < int(task.maxRetries)) {
        outcome.retryCount = task.retryCount + 1;
        // The delay uses the count before this failure, so the first retry waits one interval
        // minus a second under backoff.
        outcome.availableAtMs = reportedAtMs + retryDelay(task).count();
        recorded = m_store.reschedule(task.id, outcome.retryCount, outcome.availableAtMs);
    } else {
        if (result == TaskResult::Failed)
            qCDebug(lcTaskQueue) << "Task" << task.name << "dropped after" << task.retryCount
                                 << "retries";
        outcome.finished = true;
        recorded = m_store.remove(task.id);
    }
    // remember clears the held state when the store took the write, and keeps it in memory
    // otherwise.
    remember(task, outcome, recorded);
}

} // namespace detail
} // namespace pt
