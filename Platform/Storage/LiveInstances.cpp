#include "Platform/Storage/LiveInstances.h"

#include <QHash>
#include <QHashSeed>
#include <algorithm>
#include <bit>
#include <utility>

namespace pt {

size_t LiveInstances::hashOf(const QString &key)
{
    return qHash(key, QHashSeed::globalSeed());
}

size_t LiveInstances::slotOf(const QString &key, size_t hash) const
{
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const Slot &probe = m_slots[slot];
        if (probe.entry < 0 ||
            (probe.hash == hash && m_entries[size_t(probe.entry)].key == key))
            return slot;
    }
}

size_t LiveInstances::slotOfEntry(qsizetype index) const
{
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = m_entries[size_t(index)].hash & mask;; slot = (slot + 1) & mask) {
        if (m_slots[slot].entry == index)
            return slot;
    }
}

RecordPtr LiveInstances::find(const QString &key) const
{
    if (m_entries.empty())
        return nullptr;
    const Slot &slot = m_slots[slotOf(key, hashOf(key))];
    return slot.entry < 0 ? nullptr : m_entries[size_t(slot.entry)].record.lock();
}

void LiveInstances::put(const QString &key, const RecordPtr &record)
{
    put(key, hashOf(key), record);
}

void LiveInstances::put(const QString &key, size_t hash, const RecordPtr &record)
{
    Q_ASSERT(hash == hashOf(key));
    // At most half full, so that a probe ends soon at a free slot.
    if ((m_entries.size() + 1) * 2 > m_slots.size())
        rehash(m_entries.size() + 1);
    Slot &slot = m_slots[slotOf(key, hash)];
    if (slot.entry >= 0) {
        m_entries[size_t(slot.entry)].record = record;
        return;
    }
    slot = Slot{hash, qsizetype(m_entries.size())};
    m_entries.push_back(Entry{key, hash, record});
}

void LiveInstances::reserve(qsizetype more)
{
    if (more <= 0)
        return;
    const size_t wanted = m_entries.size() + size_t(more);
    // Doubling, as push_back would: room made to the entry for every tree saved would move the
    // whole table once per tree, a cost that grows with everything stored so far.
    if (wanted > m_entries.capacity())
        m_entries.reserve(std::max(wanted, m_entries.capacity() * 2));
    if (wanted * 2 > m_slots.size())
        rehash(wanted);
}

void LiveInstances::removeIf(const QString &key, const Record *record)
{
    if (m_entries.empty())
        return;
    const size_t slot = slotOf(key, hashOf(key));
    const qsizetype index = m_slots[slot].entry;
    if (index < 0)
        return;
    const RecordPtr live = m_entries[size_t(index)].record.lock();
    if (live && live.get() != record)
        return;
    removeSlot(slot);
    // The last entry takes the place of the removed one.
    const qsizetype last = qsizetype(m_entries.size()) - 1;
    if (index != last) {
        m_slots[slotOfEntry(last)].entry = index;
        m_entries[size_t(index)] = std::move(m_entries.back());
    }
    m_entries.pop_back();
}

void LiveInstances::removeSlot(size_t slot)
{
    // Later slots of the same probe sequences move up, so that no sequence has a gap.
    const size_t mask = m_slots.size() - 1;
    size_t hole = slot;
    for (size_t next = (hole + 1) & mask; m_slots[next].entry >= 0; next = (next + 1) & mask) {
        const size_t home = m_slots[next].hash & mask;
        // Moves when its home does not lie cyclically in (hole, next].
        const bool homeAfterHole = hole <= next ? (home > hole && home <= next)
                                                : (home > hole || home <= next);
        if (!homeAfterHole) {
            m_slots[hole] = m_slots[next];
            hole = next;
        }
    }
    m_slots[hole] = Slot{};
}

void LiveInstances::sweep()
{
    // Nothing released: the probe array stays as it is, room made by reserve() included, so
    // a sweep in the middle of a class tree's save does not make the table grow twice more.
    if (std::erase_if(m_entries, [](const Entry &entry) { return entry.record.expired(); }) > 0)
        rehash(m_entries.size());
}

void LiveInstances::rehash(size_t count)
{
    const size_t size = std::bit_ceil(std::max<size_t>(count * 2, 16));
    m_slots.assign(size, Slot{});
    const size_t mask = size - 1;
    for (size_t index = 0; index < m_entries.size(); ++index) {
        size_t slot = m_entries[index].hash & mask;
        while (m_slots[slot].entry >= 0)
            slot = (slot + 1) & mask;
        m_slots[slot] = Slot{m_entries[index].hash, qsizetype(index)};
    }
}

} // namespace pt
