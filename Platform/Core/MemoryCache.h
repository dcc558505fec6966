#pragma once

#include "Platform/Core/HashedKey.h"
#include "Platform/Core/MemoryWarning.h"
#include "Platform/Core/NotificationCenter.h"

#include <QHash>

#include <algorithm>
#include <list>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace pt {

struct MemoryCacheLimits
{
    qsizetype count = 0;  // 0: no count limit
    qint64 totalCost = 0; // 0: no cost limit
};
struct MemoryCacheOptions
{
    MemoryCacheLimits limits;
    bool clearOnMemoryWarning = false;
};

// A thread-safe in-memory cache. With a count or total-cost limit it evicts the least recently
// used entries by itself; under memory pressure (MemoryPressure::purgeAll) it always gives up
// everything. It ignores the memory warning unless asked to empty itself on it.
template <typename K, typename V>
class MemoryCache final : public MemoryPressure::Client
{
public:
    using Limits = MemoryCacheLimits;
    using Options = MemoryCacheOptions;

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
        const auto it = m_entries.find(Key(key));
        if (it == m_entries.end())
            return std::nullopt;
        touchLocked(*it);
        return it->value;
    }

    bool contains(const K &key) const
    {
        std::lock_guard lock(m_mutex);
        return m_entries.contains(Key(key));
    }

    void insert(const K &key, V value, qint64 cost = 0)
    {
        insert(Key(key), std::move(value), cost);
    }

    // The same for a key whose hash the caller has already (a record's key as its save
    // stored it), so that it is not hashed again.
    void insert(const HashedKey<K> &key, V value, qint64 cost = 0)
    {
        std::lock_guard lock(m_mutex);
        // One lookup: a new key comes in default-made, an existing one is replaced in place.
        const qsizetype before = m_entries.size();
        Entry &entry = m_entries[key];
        if (m_entries.size() != before) {
            if (limited())
                entry.position = m_recency.insert(m_recency.end(), key.key);
        } else {
            m_totalCost -= entry.cost;
        }
        entry.value = std::move(value);
        entry.cost = cost;
        m_totalCost += cost;
        touchLocked(entry);
        evictLocked();
    }

    // Room for `more` entries beyond those held, so that a batch of inserts does not grow the
    // table step by step; never past a count limit.
    void reserve(qsizetype more)
    {
        std::lock_guard lock(m_mutex);
        qsizetype wanted = m_entries.size() + more;
        if (m_limits.count > 0)
            wanted = std::min(wanted, m_limits.count);
        m_entries.reserve(wanted);
    }

    void remove(const K &key)
    {
        std::lock_guard lock(m_mutex);
        removeLocked(Key(key));
    }

    void remove(const HashedKey<K> &key)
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
        const bool wasLimited = limited();
        m_limits = limits;
        if (limited() && !wasLimited)
            orderByUseLocked();
        else if (!limited())
            m_recency.clear();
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
    // Only a cache with a limit keeps its keys in order of use: without one nothing is evicted
    // by age, so an insert costs no list node. Every entry carries when it was last used, so the
    // order can be rebuilt should a limit come later.
    struct Entry
    {
        V value{};
        qint64 cost = 0;
        // Use bookkeeping, which a lookup updates too.
        mutable quint64 lastUse = 0;
        mutable typename std::list<K>::iterator position{};
    };

    bool limited() const { return m_limits.count > 0 || m_limits.totalCost > 0; }

    void touchLocked(const Entry &entry) const
    {
        entry.lastUse = ++m_uses;
        if (limited())
            m_recency.splice(m_recency.end(), m_recency, entry.position);
    }

    void orderByUseLocked()
    {
        std::vector<std::pair<quint64, K>> byUse;
        byUse.reserve(size_t(m_entries.size()));
        for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
            byUse.emplace_back(it->lastUse, it.key().key);
        std::sort(byUse.begin(), byUse.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        m_recency.clear();
        for (const auto &[use, key] : byUse)
            m_entries[Key(key)].position = m_recency.insert(m_recency.end(), key);
    }

    void removeLocked(const HashedKey<K> &key)
    {
        const auto it = m_entries.find(key);
        if (it == m_entries.end())
            return;
        m_totalCost -= it->cost;
        if (limited())
            m_recency.erase(it->position);
        m_entries.erase(it);
    }

    void evictLocked()
    {
        while (!m_recency.empty()
               && ((m_limits.count > 0 && m_entries.size() > m_limits.count)
                   || (m_limits.totalCost > 0 && m_totalCost > m_limits.totalCost))) {
            const Key oldest(m_recency.front());
            removeLocked(oldest);
        }
    }

    mutable std::mutex m_mutex; // guards everything below; readers and writers on any thread
    // Keys keep their hash: a cache of hundreds of entries grows without hashing them again.
    using Key = HashedKey<K>;
    QHash<Key, Entry> m_entries;
    mutable std::list<K> m_recency; // least recently used first; only with a limit
    mutable quint64 m_uses = 0;
    qint64 m_totalCost = 0;
    Limits m_limits;
    NotificationObserver m_warningObserver;
};

} // namespace pt
