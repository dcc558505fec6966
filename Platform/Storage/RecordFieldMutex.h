#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace pt {

// A record's field lock: recursive, because the layer holds it while a save or read calls the
// record's own accessors, which take it again. Taking it again is the common case (every column
// of every row the layer writes or reads goes through a getter or setter under the layer's
// hold), so it is an inline comparison here rather than two calls into the pthread library and
// its dispatch on the mutex kind. Only a thread's first hold goes to the underlying mutex.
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
        m_mutex.lock();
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
        if (!m_mutex.try_lock())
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
        m_mutex.unlock();
    }

private:
    // The lock itself; taken by any thread for its first hold.
    std::mutex m_mutex;
    // The holding thread, or none; written only by the holder, read by every thread that locks.
    std::atomic<std::thread::id> m_owner;
    // How often the holder took the lock; touched only by the holder.
    unsigned m_depth = 0;
};

} // namespace pt
