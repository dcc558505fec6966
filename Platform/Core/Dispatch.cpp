#include "Platform/Core/Dispatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <future>
#include <latch>
#include <memory>
#include <pthread.h>
#include <vector>

#if defined(__SANITIZE_THREAD__)
#define PT_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PT_THREAD_SANITIZER 1
#endif
#endif

#ifdef PT_THREAD_SANITIZER
extern "C" void __tsan_acquire(void *address);
extern "C" void __tsan_release(void *address);
#endif

namespace pt {

namespace {

thread_local const DispatchQueue *tl_currentQueue = nullptr;

// Every queue alive, for finishAllWorkers().
struct LiveQueues
{
    std::mutex mutex; // guards queues; any thread that makes, destroys or finishes queues
    std::vector<DispatchQueue *> queues;
};

LiveQueues &liveQueues()
{
    static LiveQueues *const live = new LiveQueues; // queues outlive every static order
    return *live;
}

// Qt's event queue and thread pool order a hand-over before the block runs with locks that a
// thread checker built into our code cannot see (Qt is not built with it); these two tell it.
// Everything written before handedOver(token) is visible after takenOver(token).
void handedOver([[maybe_unused]] void *token)
{
#ifdef PT_THREAD_SANITIZER
    __tsan_release(token);
#endif
}

void takenOver([[maybe_unused]] void *token)
{
#ifdef PT_THREAD_SANITIZER
    __tsan_acquire(token);
#endif
}

// A block for the main thread, complete before it is posted: Qt only passes it on.
class BlockEvent final : public QEvent
{
public:
    explicit BlockEvent(Block block) : QEvent(type()), m_block(std::move(block)) {}

    static QEvent::Type type()
    {
        static const auto registered = QEvent::Type(QEvent::registerEventType());
        return registered;
    }
    void run()
    {
        takenOver(this);
        m_block();
    }

private:
    Block m_block;
};

// Receives the blocks posted to the main thread; lives there for the whole process.
class MainThreadRunner final : public QObject
{
public:
    static MainThreadRunner &instance(QCoreApplication &app)
    {
        static MainThreadRunner *const runner = [&app] {
            auto *made = new MainThreadRunner;
            made->moveToThread(app.thread());
            return made;
        }();
        return *runner;
    }

    void post(Block block)
    {
        auto *event = new BlockEvent(std::move(block));
        handedOver(event);
        QCoreApplication::postEvent(this, event);
    }

protected:
    bool event(QEvent *event) override
    {
        // Before the event's type is read: our blocks' events were written on another thread.
        // For any other event the token was never handed over, and taking it over is a no-op.
        takenOver(event);
        if (event->type() != BlockEvent::type())
            return QObject::event(event);
        static_cast<BlockEvent *>(event)->run();
        return true;
    }
};

} // namespace

// The worker thread starts with the first queued block: many queues (a session's delegate
// queue) see none in a whole run, and a thread made and joined for nothing costs the start and
// the end.
DispatchQueue::DispatchQueue(QString label, SyncBlocks syncBlocks)
    : m_label(std::move(label)), m_syncBlocks(syncBlocks)
{
    auto &live = liveQueues();
    std::lock_guard lock(live.mutex);
    live.queues.push_back(this);
}

DispatchQueue::~DispatchQueue()
{
    {
        auto &live = liveQueues();
        std::lock_guard lock(live.mutex);
        std::erase(live.queues, this);
    }
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // No block can come any more, so m_worker no longer changes.
    if (m_worker.joinable())
        m_worker.join();
}

void DispatchQueue::async(Block block)
{
    {
        std::lock_guard lock(m_mutex);
        m_blocks.push_back(std::move(block));
        if (m_workerEnded) {
            m_worker.join(); // returned already: it holds nothing any more
            m_workerEnded = false;
        }
        if (!m_worker.joinable())
            m_worker = std::thread([this] { run(); });
    }
    m_wake.notify_one();
}

void DispatchQueue::waitForQueued()
{
    {
        std::lock_guard lock(m_mutex);
        if (workerIdleForGood() && !m_running)
            return; // nothing queued since the worker ended (or ever), and no block runs inline
    }
    sync([] {});
}

void DispatchQueue::waitForQueued(std::span<DispatchQueue *const> queues)
{
    std::vector<DispatchQueue *> asked;
    for (DispatchQueue *queue : queues) {
        // On its own queue the caller runs after everything queued before: nothing to wait for.
        if (!queue || queue->isCurrent())
            continue;
        std::lock_guard lock(queue->m_mutex);
        if (!queue->workerIdleForGood() || queue->m_running)
            asked.push_back(queue);
    }
    // Shared with the markers: the last one may still be inside count_down() when wait returns.
    const auto passed = std::make_shared<std::latch>(std::ptrdiff_t(asked.size()));
    for (DispatchQueue *queue : asked)
        queue->async([passed] { passed->count_down(); });
    passed->wait();
}

void DispatchQueue::finishAllWorkers()
{
    auto &live = liveQueues();
    std::lock_guard lock(live.mutex);
    for (DispatchQueue *queue : live.queues) {
        {
            std::lock_guard queueLock(queue->m_mutex);
            queue->m_finishing = true;
        }
        queue->m_wake.notify_all();
    }
}

void DispatchQueue::sync(const Block &block)
{
    if (isCurrent()) {
        block();
        return;
    }
    if (m_syncBlocks == SyncBlocks::OnCallerWhenIdle) {
        bool taken = false;
        {
            std::lock_guard lock(m_mutex);
            // Queued blocks go first, in their order; the worker waits while this one runs.
            if (!m_running && m_blocks.empty() && !m_stopping)
                taken = m_running = true;
        }
        if (taken) {
            runInline(block);
            return;
        }
    }
    std::promise<void> done;
    auto finished = done.get_future();
    async([&block, &done] {
        block();
        done.set_value();
    });
    finished.wait();
}

void DispatchQueue::runInline(const Block &block)
{
    // Released however the block ends: a queue left running would stall every later block.
    struct Release
    {
        DispatchQueue &queue;
        const DispatchQueue *previous;
        ~Release()
        {
            tl_currentQueue = previous;
            {
                std::lock_guard lock(queue.m_mutex);
                queue.m_running = false;
            }
            queue.m_wake.notify_all();
        }
    } release{*this, tl_currentQueue};
    tl_currentQueue = this;
    block();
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
    // Named after the queue (as far as the system's 15 bytes go) for debuggers and profiles.
    pthread_setname_np(pthread_self(), m_label.toUtf8().left(15).constData());
    tl_currentQueue = this;
    for (;;) {
        Block block;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] {
                return !m_running && (m_stopping || m_finishing || !m_blocks.empty());
            });
            if (m_blocks.empty()) {
                m_workerEnded = true; // stopping or finishing, and drained
                return;
            }
            block = std::move(m_blocks.front());
            m_blocks.pop_front();
            m_running = true;
        }
        block();
        std::lock_guard lock(m_mutex);
        m_running = false;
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
    MainThreadRunner::instance(*app).post(std::move(block));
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
    auto handOver = std::make_shared<Block>(std::move(block));
    handedOver(handOver.get());
    QThreadPool::globalInstance()->start([handOver] {
        takenOver(handOver.get());
        (*handOver)();
    });
}

} // namespace Dispatch

void pt_executeOnMainThread(const Block &block)
{
    auto *app = QCoreApplication::instance();
    if (!app || Dispatch::isMainThread()) {
        block();
        return;
    }
    // Waits on a promise of ours rather than Qt's blocking connection: the same wait, but one
    // whose hand-back a thread checker can see (Qt's own semaphore is invisible to it).
    std::promise<void> done;
    auto finished = done.get_future();
    MainThreadRunner::instance(*app).post([&block, &done] {
        block();
        done.set_value();
    });
    finished.wait();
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
