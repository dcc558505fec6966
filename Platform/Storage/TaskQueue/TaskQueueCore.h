#pragma once

#include "Platform/Storage/TaskQueue/Task.h"
#include "Platform/Storage/TaskQueue/TaskStore.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace pt::detail {

// The shared part of a TaskQueue: its store, its settings and its execution block. The
// shared worker and outstanding completions hold it, so a task that is still running when
// its TaskQueue goes away can report its result safely.
class TaskQueueCore : public std::enable_shared_from_this<TaskQueueCore>
{
public:
    using Clock = std::function<QDateTime()>;
    using Handler = std::function<void(const Task &, TaskCompletion)>;

    TaskQueueCore(const QString &path, Clock clock);

    TaskStore &store() { return m_store; }
    QDateTime now() const { return m_clock(); }

    void setBackoffAllowed(bool allowed);
    void setInterval(std::chrono::milliseconds interval);
    std::chrono::milliseconds interval() const;
    void setRetryWithBackoffByDefault(bool retry);
    bool retryWithBackoffByDefault() const;
    void setHandler(Handler handler);

    // Any thread: the queue's view of its tasks, results the store could not record applied.
    QList<EnqueueResult> enqueueAll(const QList<TaskStore::NewTask> &tasks);
    std::optional<Task> find(const QString &name);
    int count();

    // Worker side: the next due task, when an execution block is installed.
    std::optional<Task> takeNextDue();
    // Worker side: runs the execution block; an exception counts as a failure.
    void execute(const Task &task);
    // Any thread: applies the result to the store, then frees the shared worker.
    void report(const Task &task, TaskResult result);

    // When a task that failed for the given time becomes due again.
    std::chrono::milliseconds retryDelay(const Task &task) const;

private:
    // A result the store could not record (a full disk, say). Kept in memory, so that a failed
    // task waits as a recorded failure would and a finished one stays finished, rather than
    // being taken again at once; written to the store once it takes writes again.
    struct Unrecorded
    {
        bool finished = false;
        int retryCount = 0;
        qint64 availableAtMs = 0;
        friend bool operator==(const Unrecorded &, const Unrecorded &) = default;
    };
    void remember(const Task &task, const Unrecorded &outcome, bool recorded);
    // Writes the results kept in memory; stops at the first the store still refuses.
    void recordPending();
    // Applies a result kept in memory to a task read from the store; false when it finished.
    bool applyUnrecorded(Task &task);

    TaskStore m_store;
    const Clock m_clock;
    mutable std::mutex m_mutex; // guards the settings and the handler; any thread
    bool m_backoffAllowed = true;
    bool m_retryWithBackoffByDefault = true;
    std::chrono::milliseconds m_interval{0};
    Handler m_handler;
    mutable std::mutex m_unrecordedMutex; // guards m_unrecorded; the worker and reporters
    std::unordered_map<qint64, Unrecorded> m_unrecorded; // by task id
};

} // namespace pt::detail
