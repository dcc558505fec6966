#pragma once

#include "Platform/Core/MemoryWarning.h"
#include "Platform/Core/NotificationCenter.h"

#include <QHash>

#include <list>
#include <mutex>
#include <optional>

namespace pt {

// A thread-safe in-memory cache. With a count or total-cost limit it evicts the least recently
// used entries by itself; under memory pressure (MemoryPressure::purgeAll) it always gives up
// everything. It ignores the memory warning unless asked to empty itself on it.
template <typename K, typename V>
class MemoryCache final : public MemoryPressure::Client
{
public:
    struct Limits
    {
        qsizetype count = 0; // 0: no count limit
        qint64 totalCost = 0; // 0: no cost limit
    };
    struct Options
    {
        Limits limits;
        bool clearOnMemoryWarning = false;
    };

    explicit MemoryCache(Options options = {}) : m_limits(options.limits)
    {
        MemoryPressure::registerClient(this);
        if (options.clearOnMemoryWarning) {
            m_warningObserver = NotificationCenter::defaultCenter().addObserver(
                MemoryWarning::notificationName, [this](const Notification &) { clear(); });
        }
    }
    ~MemoryCache() override
    {
        m_warningObserver.reset();
        MemoryPressure::unregisterClient(this);
    }
    MemoryCache(const MemoryCache &) = delete;
    MemoryCache &operator=(const MemoryCache &) = delete;

    std::optional<V> object(const K &key) const
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_entries.find(key);
        if (it == m_entries.end())
            return std::nullopt;
        m_recency.splice(m_recency.end(), m_recency, it->position);
        return it->value;
    }

    bool contains(const K &key) const
    {
        std::lock_guard lock(m_mutex);
        return m_entries.contains(key);
    }

    void insert(const K &key, V value, qint64 cost = 0)
    {
        std::lock_guard lock(m_mutex);
        removeLocked(key);
        m_recency.push_back(key);
        m_entries.insert(key, Entry{std::move(value), cost, std::prev(m_recency.end())});
        m_totalCost += cost;
        evictLocked();
    }

    void remove(const K &key)
    {
        std::lock_guard lock(m_mutex);
        removeLocked(key);
    }

    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_entries.clear();
        m_recency.clear();
        m_totalCost = 0;
    }

    void setLimits(Limits limits)
    {
        std::lock_guard lock(m_mutex);
        m_limits = limits;
        evictLocked();
    }

    qsizetype count() const
    {
        std::lock_guard lock(m_mutex);
        return m_entries.size();
    }

    qint64 totalCost() const
    {
        std::lock_guard lock(m_mutex);
        return m_totalCost;
    }

    void purge() override { clear(); }

private:
    struct Entry
    {
        V value;
        qint64 cost;
        typename std::list<K>::iterator position;
    };

    void removeLocked(const K &key)
    {
        const auto it = m_entries.find(key);
        if (it == m_entries.end())
            return;
        m_totalCost -= it->cost;
        m_recency.erase(it->position);
        m_entries.erase(it);
    }

    void evictLocked()
    {
        while (!m_recency.empty()
               && ((m_limits.count > 0 && m_entries.size() > m_limits.count)
                   || (m_limits.totalCost > 0 && m_totalCost > m_limits.totalCost))) {
            const K oldest = m_recency.front();
            removeLocked(oldest);
        }
    }

    mutable std::mutex m_mutex; // guards everything below; readers and writers on any thread
    QHash<K, Entry> m_entries;
    mutable std::list<K> m_recency; // least recently used first
    qint64 m_totalCost = 0;
    Limits m_limits;
    NotificationObserver m_warningObserver;
};

} // namespace pt
