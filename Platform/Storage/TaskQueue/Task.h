#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace pt {

// What a task's execution block reports back to its queue.
enum class TaskResult {
    Done,      // the task is removed
    Failed,    // tried again later while retries last, then removed
    Abandoned, // removed without a retry
};

// One queued task as the execution block sees it.
struct Task
{
    qint64 id = 0;
    QString name;
    QVariantMap userInfo;
    QDateTime availableAt;
    QDateTime createdAt;
    int retryCount = 0; // failures reported so far
    quint8 maxRetries = 0;
    bool retryWithBackoff = true;
};

// What a caller hands to TaskQueue::enqueue.
struct TaskRequest
{
    QString name; // at most one task of a name is queued at a time
    QVariantMap userInfo;
    std::optional<QDateTime> availableAt; // now when unset
    quint8 maxRetries = 10;
    std::optional<bool> retryWithBackoff; // the queue's default when unset
};

enum class EnqueueResult { Added, AlreadyQueued, Failed };

namespace detail {
class TaskQueueCore;
}

// Reports the result of one task. Copies share one report: the first call counts, later
// calls are ignored. Callable from any thread, and never waits for the disk: the result is
// recorded on the queue's store thread. When the last copy goes away without a report, the
// task counts as failed, so a lost completion never stalls the shared worker.
class TaskCompletion
{
public:
    void operator()(TaskResult result) const;
    // The same report. Handlers answering on the main thread used it to keep the disk write
    // off that thread; every report does that now.
    void inBackground(TaskResult result) const;

private:
    friend class detail::TaskQueueCore;
    struct State;
    explicit TaskCompletion(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    std::shared_ptr<State> m_state;
};

} // namespace pt
