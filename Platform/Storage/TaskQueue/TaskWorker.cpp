#include "Platform/Storage/TaskQueue/TaskWorker.h"

#include "Platform/Storage/TaskQueue/TaskQueueCore.h"

#include <algorithm>

namespace pt::detail {

TaskWorker &TaskWorker::shared()
{
    static TaskWorker worker;
    return worker;
}

void TaskWorker::add(const std::shared_ptr<TaskQueueCore> &queue)
{
    std::lock_guard lock(m_mutex);
    m_queues.push_back(queue);
}

void TaskWorker::remove(const TaskQueueCore *queue)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_queues, [queue](const std::weak_ptr<TaskQueueCore> &entry) {
        const auto alive = entry.lock();
        return !alive || alive.get() == queue;
    });
}

void TaskWorker::kick()
{
    if (m_kickPending.exchange(true))
        return;
    m_queue.async([this] {
        m_kickPending = false;
        runNext();
    });
}

void TaskWorker::taskFinished()
{
    m_queue.async([this] {
        m_busy = false;
        runNext();
    });
}

void TaskWorker::stop()
{
    m_stopped = true;
    // The worker's running block, a handler's synchronous part, ends; a worker that never ran
    // is not started for it.
    m_queue.waitForQueued();
}

void TaskWorker::runNext()
{
    if (m_busy || m_stopped)
        return;
    std::vector<std::shared_ptr<TaskQueueCore>> queues;
    {
        std::lock_guard lock(m_mutex);
        for (const auto &entry : m_queues) {
            if (auto queue = entry.lock())
                queues.push_back(std::move(queue));
        }
    }
    // Start after the queue served last, so that a busy queue cannot starve the others.
    for (std::size_t i = 0; i < queues.size(); ++i) {
        const std::size_t index = (m_nextQueue + i) % queues.size();
        const auto &queue = queues[index];
        if (auto task = queue->takeNextDue()) {
            m_busy = true;
            m_nextQueue = index + 1;
            queue->execute(*task);
            return;
        }
    }
}

} // namespace pt::detail
