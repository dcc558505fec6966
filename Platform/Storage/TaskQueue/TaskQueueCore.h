#pragma once

#include "Platform/Core/Dispatch.h"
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
//
// Every read and write of the file runs on the store's own serial queue, so that a caller on
// the main thread never waits for a commit: queued names are kept in memory as well, and
// "is a task of this name queued" is answered from there.
class TaskQueueCore : public std::enable_shared_from_this<TaskQueueCore>
{
public:
    using Clock = std::function<QDateTime()>;
    using Handler = std::function<void(const Task &, TaskCompletion)>;

    TaskQueueCore(const QString &path, Clock clock);

    const std::optional<Error> &openError() const { return m_store.openError(); }
    QDateTime now() const { return m_clock(); }

    void setBackoffAllowed(bool allowed);
    void setInterval(std::chrono::milliseconds interval);
    std::chrono::milliseconds interval() const;
    void setRetryWithBackoffByDefault(bool retry);
    bool retryWithBackoffByDefault() const;
    void setHandler(Handler handler);

    // Any thread. The names count as queued at once; the tasks are written in one transaction
    // on the store's queue, and the worker is asked to look once they are in the file.
    void enqueueAll(const QList<TaskStore::NewTask> &tasks);
    // The same, waiting for the write: each task's result as the file took it.
    QList<EnqueueResult> enqueueAllAndWait(const QList<TaskStore::NewTask> &tasks);
    // Any thread, from memory: whether a task of the name is queued, and how many are.
    bool isQueued(const QString &name) const;
    int count() const;
    // Any thread; waits for the store's queue: the task as the file holds it, results the
    // store could not record applied.
    std::optional<Task> find(const QString &name);

    // Worker side: the next due task, when an execution block is installed.
    std::optional<Task> takeNextDue();
    // Worker side: runs the execution block; an exception counts as a failure.
    void execute(const Task &task);
    // Any thread, without waiting: the result is applied to the store on its queue, and the
    // shared worker is freed after that, so that it never takes a task whose result is not
    // yet applied.
    void report(const Task &task, TaskResult result);

    // When a task that failed for the given time becomes due again.
    std::chrono::milliseconds retryDelay(const Task &task) const;

private:
    // How a task of an enqueue is to be written, decided on the caller's thread.
    struct Planned
    {
        enum Kind { Insert, AlreadyQueued, AfterFinished, SameAsEarlier, Failed } kind = Failed;
        qsizetype earlier = -1; // SameAsEarlier: the request of the batch with the same name
    };
    QList<Planned> plan(const QList<TaskStore::NewTask> &tasks);
    // Store queue: writes what the plan says and answers each task's result.
    QList<EnqueueResult> write(const QList<TaskStore::NewTask> &tasks,
                               const QList<Planned> &planned);
    // Store queue: applies a result to the store, or keeps it in memory when it cannot.
    void record(const Task &task, TaskResult result, qint64 reportedAtMs);

    // A result the store could not record (a full disk, say). Kept in memory, so that a failed
    // task waits as a recorded failure would and a finished one stays finished, rather than
    // being taken again at once; written to the store once it takes writes again.
    struct Unrecorded
    {
        QString name;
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

    // A name in the file, or about to be: queued (waiting, running or being written), or
    // finished while its row could not be deleted, which keeps the name taken in the file.
    enum class NameState { Queued, Finished };
    void setName(const QString &name, std::optional<NameState> state);

    TaskStore m_store; // used on m_storeQueue only, once opened
    const Clock m_clock;
    mutable std::mutex m_mutex; // guards the settings and the handler; any thread
    bool m_backoffAllowed = true;
    bool m_retryWithBackoffByDefault = true;
    std::chrono::milliseconds m_interval{0};
    Handler m_handler;
    mutable std::mutex m_unrecordedMutex; // guards m_unrecorded; the store queue and find()
    std::unordered_map<qint64, Unrecorded> m_unrecorded; // by task id
    mutable std::mutex m_namesMutex; // guards m_names; enqueuers on any thread, the store queue
    std::unordered_map<QString, NameState> m_names;
    // Declared last: destroyed first, it runs the writes still queued while the store is open.
    DispatchQueue m_storeQueue{QStringLiteral("pt.taskstore")};
};

} // namespace pt::detail
