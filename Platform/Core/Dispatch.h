#pragma once

#include <QPointer>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <thread>

class QObject;

namespace pt {

using Block = std::function<void()>;

// A serial queue with its own worker thread. Blocks run one after another in the
// order they were queued.
class DispatchQueue
{
public:
    // Where a sync() block from another thread runs.
    enum class SyncBlocks {
        OnWorker,         // always on the queue's worker, the caller waiting
        OnCallerWhenIdle, // on the caller's thread when nothing runs or waits on the queue
    };

    explicit DispatchQueue(QString label, SyncBlocks syncBlocks = SyncBlocks::OnWorker);
    ~DispatchQueue(); // runs what is queued, then joins the worker
    DispatchQueue(const DispatchQueue &) = delete;
    DispatchQueue &operator=(const DispatchQueue &) = delete;

    void async(Block block);
    // Runs the block and waits for it; inline when the caller already runs on this queue,
    // so a block may call back into its own queue without deadlocking. With OnCallerWhenIdle a
    // block also runs inline, as the queue's one running block, when the queue is idle: the
    // caller waits for it anyway, and handing it to the worker would only add a wake-up and a
    // move of everything it touches to another processor's caches.
    void sync(const Block &block);
    // Returns once every block queued before the call, and one running inline, has run; at
    // once, without starting the worker, when none ever was queued and none runs.
    void waitForQueued();
    // The same for every queue at once: each is asked before any is waited for, so the waits
    // overlap instead of following one another. A queue that is null, never had a block or is
    // the caller's own is skipped.
    static void waitForQueued(std::span<DispatchQueue *const> queues);
    bool isCurrent() const;
    const QString &label() const { return m_label; }

    // Asks the worker of every queue to end once it has run what is queued, and returns without
    // waiting: at the end of the process, before the queues' owners join them one at a time, so
    // that the workers wake and end side by side. A block queued later starts a worker again.
    static void finishAllWorkers();

    // The queue the calling thread works for, or nullptr.
    static const DispatchQueue *current();

private:
    void run();

    const QString m_label;
    // Runs the block on the calling thread as the queue's running block.
    void runInline(const Block &block);

    // No worker will run a block queued now: none started, or the one started has ended.
    bool workerIdleForGood() const { return !m_worker.joinable() || m_workerEnded; }

    const SyncBlocks m_syncBlocks;
    // Guards the fields below and m_worker's start; callers and the worker.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Block> m_blocks;
    bool m_stopping = false;    // destroyed: the worker ends once drained
    bool m_finishing = false;   // finishAllWorkers(): the worker ends whenever it is idle
    bool m_workerEnded = false; // the worker has returned; the next block starts another
    bool m_running = false;     // a block runs, on the worker or inline on a caller
    std::thread m_worker;       // started by the first queued block
};

namespace Dispatch {

bool isMainThread();
// Queues the block on the main thread's event loop (never inline).
void main(Block block);
// Runs the block on the main thread after the delay; dropped when context dies first.
void mainAfter(std::chrono::milliseconds delay, QObject *context, Block block);
// The global concurrent queue (Qt's global thread pool).
void global(Block block);

// Hands a worker's result to an object of the main thread: queued, never waited for (the
// application waits for the global queue's jobs when it quits, so a job that waited for the
// main thread then would never end). The receiver is looked at only on the main thread, and
// take runs only while it is still there; the pointer is made on the main thread.
template <typename Receiver, typename Take>
void handOver(const QPointer<Receiver> &receiver, Take take)
{
    main([receiver, take = std::move(take)]() mutable {
        if (receiver)
            take(*receiver);
    });
}

} // namespace Dispatch

// Runs the block on the main thread and waits for it; inline when already there.
// Never call it from a worker that the main thread may be waiting on.
void pt_executeOnMainThread(const Block &block);

// Counts outstanding work; notify runs once on the main thread when the count reaches zero.
class DispatchGroup
{
public:
    void enter();
    void leave();
    void notify(Block block);
    bool wait(std::chrono::milliseconds timeout);

private:
    std::mutex m_mutex; // guards m_count and m_notify; any thread
    std::condition_variable m_zero;
    int m_count = 0;
    std::vector<Block> m_notify;
};

} // namespace pt
