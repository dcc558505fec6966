#pragma once

#include <atomic>
#include <thread>

namespace pt {

// A record's field lock: recursive, because the layer holds it while a save or read calls the
// record's own accessors, which take it again. Taking it again is the common case (every column
// of every row the layer writes or reads goes through a getter or setter under the layer's
// hold), so it is an inline comparison here. A thread's first hold is one compare-and-swap on a
// word of the record's own, inline too: the sync takes thousands of first holds per class (the
// setters that place a tree, the getters that list it, each save), and a call into the pthread
// library and its dispatch on the mutex kind cost more than the swap. Only a thread that finds
// the lock taken sleeps, on that word (a futex), until the holder lets go.
class RecordFieldMutex
{
public:
    void lock()
    {
        const std::thread::id self = std::this_thread::get_id();
        // Only this thread ever stores its own id, so seeing it means this thread holds the lock.
        if (m_owner.load(std::memory_order_relaxed) == self) {
            ++m_depth;
            return;
        }
        unsigned expected = Free;
        if (!m_state.compare_exchange_strong(expected, Held, std::memory_order_acquire,
                                             std::memory_order_relaxed))
            waitAndTake();
        m_owner.store(self, std::memory_order_relaxed);
        m_depth = 1;
    }

    bool try_lock()
    {
        const std::thread::id self = std::this_thread::get_id();
        if (m_owner.load(std::memory_order_relaxed) == self) {
            ++m_depth;
            return true;
        }
        unsigned expected = Free;
        if (!m_state.compare_exchange_strong(expected, Held, std::memory_order_acquire,
                                             std::memory_order_relaxed))
            return false;
        m_owner.store(self, std::memory_order_relaxed);
        m_depth = 1;
        return true;
    }

    void unlock()
    {
        if (--m_depth > 0)
            return;
        m_owner.store(std::thread::id(), std::memory_order_relaxed);
        if (m_state.exchange(Free, std::memory_order_release) == Contended)
            m_state.notify_one();
    }

private:
    enum : unsigned {
        Free,
        Held,      // by one thread, none waiting
        Contended, // held, and a thread may be waiting: the release wakes one
    };

    // Marks the lock contended and sleeps until a release leaves it free, then takes it (still
    // marked contended: other sleepers may remain, and a needless wake is harmless).
    [[gnu::noinline]] void waitAndTake()
    {
        while (m_state.exchange(Contended, std::memory_order_acquire) != Free)
            m_state.wait(Contended, std::memory_order_relaxed);
    }

    // Free, Held or Contended; the lock itself, taken by any thread for its first hold.
    std::atomic<unsigned> m_state{Free};
    // The holding thread, or none; written only by the holder, read by every thread that locks.
    std::atomic<std::thread::id> m_owner;
    // How often the holder took the lock; touched only by the holder.
    unsigned m_depth = 0;
};

} // namespace pt
