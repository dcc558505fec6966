#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Storage/TaskQueue/Task.h"

#include <QDateTime>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace pt {

namespace detail {
class TaskQueueCore;
}

// A persistent queue of named tasks in its own SQLite file. Every queue of the process
// hands its tasks to one shared serial worker, one task at a time; the next task starts
// only after the running one reported its result. Tasks left in the file run after a
// restart. An idle queue looks for due tasks with a repeating timer on the main thread.
//
//     TaskQueue queue({.path = AppPaths::documents() + "/Artwork_TaskQueue.sqlite3"});
//     queue.setInterval(std::chrono::seconds(30));
//     queue.setHandler([](const Task &task, TaskCompletion done) { ...; done(TaskResult::Done); });
//     queue.enqueue({.name = url, .userInfo = {{"url", url}}});
class TaskQueue
{
public:
    using Clock = std::function<QDateTime()>;
    // Runs on the shared worker. The completion may be called later, from any thread.
    using Handler = std::function<void(const Task &, TaskCompletion)>;

    struct Options
    {
        QString path;
        Clock clock; // the current time; the system clock (UTC) when unset
        // The shortest poll period, whatever the interval says (an interval of 0 must not
        // make an idle queue spin). Tests with a fake clock may lower it.
        std::chrono::milliseconds minimumPollInterval{1000};
    };

    explicit TaskQueue(Options options);
    ~TaskQueue();
    TaskQueue(const TaskQueue &) = delete;
    TaskQueue &operator=(const TaskQueue &) = delete;

    // Deletes a queue file with SQLite's companion files, for queues that start empty on
    // every run. No queue may have the file open.
    static bool removeFile(const QString &path);
    // As the process ends, before the statics handlers use are destroyed: no task of any
    // queue starts any more, and a handler still running returns first. For good.
    static void stopAll();

    bool isOpen() const;
    std::optional<Error> openError() const;

    // Whether failed tasks may wait longer after each failure (on by default).
    void setBackoffAllowed(bool allowed);
    // The base of the retry backoff and the poll period of the idle queue.
    void setInterval(std::chrono::milliseconds interval);
    std::chrono::milliseconds interval() const;
    std::chrono::milliseconds pollPeriod() const;
    // Whether new tasks retry with backoff unless their request says otherwise (on by default).
    void setRetryWithBackoffByDefault(bool retry);
    // Nothing runs until a handler is installed.
    void setHandler(Handler handler);

    // Adds the task unless one of that name is queued (a running task counts as queued), and
    // answers once the file has it or refused it: this waits for the disk, so the main thread
    // uses enqueueInBackground().
    EnqueueResult enqueue(const TaskRequest &request);
    // Each request's result as enqueue() answers it, all written to the disk at once: many
    // tasks cost one write, not one each.
    QList<EnqueueResult> enqueueAll(const QList<TaskRequest> &requests);
    // As enqueueAll(), returning at once: the names count as queued from now on, and the tasks
    // are written in one transaction on the queue's store thread. A task runs only once it is
    // in the file. A batch the file refuses is logged and its names are free again.
    void enqueueInBackground(const QList<TaskRequest> &requests);
    // From memory, without waiting for the disk.
    bool hasTaskNamed(const QString &name) const;
    int count() const;
    // The task as the file holds it; waits for the writes handed to the store before it.
    std::optional<Task> taskNamed(const QString &name) const;

    // Looks for due tasks now instead of at the next poll.
    void poll();

private:
    void restartPollTimer();

    struct TimerDeleter
    {
        void operator()(QTimer *timer) const;
    };

    std::shared_ptr<detail::TaskQueueCore> m_core;
    const std::chrono::milliseconds m_minimumPollInterval;
    std::unique_ptr<QTimer, TimerDeleter> m_pollTimer; // lives on the main thread
};

} // namespace pt
