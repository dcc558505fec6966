#pragma once

#include "Platform/Core/Dispatch.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace pt::detail {

class TaskQueueCore;

// The one serial worker shared by every task queue of the process. It runs one task at a
// time and hands out the next only after the running task reported its result, whichever
// queue it came from. All scheduling happens on the worker's own thread.
class TaskWorker
{
public:
    static TaskWorker &shared();

    void add(const std::shared_ptr<TaskQueueCore> &queue);
    void remove(const TaskQueueCore *queue);
    // Any thread: look for a due task soon. Requests made while one is pending coalesce.
    void kick();
    // Any thread: the running task reported; the next one may start.
    void taskFinished();
    // As the process ends: no task starts any more, and a handler still running returns
    // before this does.
    void stop();
    const DispatchQueue &queue() const { return m_queue; }

private:
    TaskWorker() = default;
    void runNext();

    std::mutex m_mutex; // guards m_queues; queues register from any thread, the worker reads
    std::vector<std::weak_ptr<TaskQueueCore>> m_queues;
    std::atomic_bool m_kickPending{false}; // set by kick() on any thread, cleared on the worker
    std::atomic_bool m_stopped{false};
    bool m_busy = false;                   // worker thread only
    std::size_t m_nextQueue = 0;           // worker thread only: round robin among queues
    // Declared last so that it is joined before the members its blocks use go away.
    DispatchQueue m_queue{QStringLiteral("com.pulsetide.TaskQueue.worker")};
};

} // namespace pt::detail
