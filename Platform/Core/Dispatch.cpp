#include "Platform/Core/Dispatch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <future>

namespace pt {

namespace {
thread_local const DispatchQueue *tl_currentQueue = nullptr;
}

DispatchQueue::DispatchQueue(QString label) : m_label(std::move(label))
{
    m_worker = std::thread([this] { run(); });
}

DispatchQueue::~DispatchQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

void DispatchQueue::async(Block block)
{
    {
        std::lock_guard lock(m_mutex);
        m_blocks.push_back(std::move(block));
    }
    m_wake.notify_one();
}

void DispatchQueue::sync(const Block &block)
{
    if (isCurrent()) {
        block();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    async([&block, &done] {
        block();
        done.set_value();
    });
    finished.wait();
}

bool DispatchQueue::isCurrent() const
{
    return tl_currentQueue == this;
}

const DispatchQueue *DispatchQueue::current()
{
    return tl_currentQueue;
}

void DispatchQueue::run()
{
    tl_currentQueue = this;
    for (;;) {
        Block block;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_blocks.empty(); });
            if (m_blocks.empty())
                return; // stopping and drained
            block = std::move(m_blocks.front());
            m_blocks.pop_front();
        }
        block();
    }
}

namespace Dispatch {

bool isMainThread()
{
    auto *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void main(Block block)
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, std::move(block), Qt::QueuedConnection);
}

void mainAfter(std::chrono::milliseconds delay, QObject *context, Block block)
{
    QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    main([delay, guard, hasContext, block = std::move(block)]() mutable {
        if (hasContext && !guard)
            return;
        QObject *owner = hasContext ? guard.data() : QCoreApplication::instance();
        QTimer::singleShot(delay, owner, std::move(block));
    });
}

void global(Block block)
{
    QThreadPool::globalInstance()->start(std::move(block));
}

} // namespace Dispatch

void pt_executeOnMainThread(const Block &block)
{
    auto *app = QCoreApplication::instance();
    if (!app || Dispatch::isMainThread()) {
        block();
        return;
    }
    QMetaObject::invokeMethod(app, [&block] { block(); }, Qt::BlockingQueuedConnection);
}

void DispatchGroup::enter()
{
    std::lock_guard lock(m_mutex);
    ++m_count;
}

void DispatchGroup::leave()
{
    std::vector<Block> ready;
    {
        std::lock_guard lock(m_mutex);
        if (m_count > 0)
            --m_count;
        if (m_count == 0)
            ready.swap(m_notify);
        // Under the lock: a waiter that wakes may destroy the group as soon as it can take
        // the mutex, so nothing of the group may be touched after it is released.
        m_zero.notify_all();
    }
    for (auto &block : ready)
        Dispatch::main(std::move(block));
}

void DispatchGroup::notify(Block block)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_count > 0) {
            m_notify.push_back(std::move(block));
            return;
        }
    }
    Dispatch::main(std::move(block));
}

bool DispatchGroup::wait(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_zero.wait_for(lock, timeout, [this] { return m_count == 0; });
}

} // namespace pt
