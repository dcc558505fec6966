#pragma once

#include "Platform/Storage/Record.h"

#include <QString>
#include <memory>
#include <vector>

namespace pt {

// The live instances of one table by primary key: the identity map's table. Keys are hashed
// once, with Qt's per-process seed (server identifiers cannot be chosen to collide). The probe
// sequence holds each key's hash beside the index of its entry, so a probe reads one array
// and compares key text only where the hashes match; entries sit one after the other in the
// order they came. A class tree's save registers thousands of new keys in a row: a QHash would
// compare every occupied slot it meets against an entry elsewhere in memory.
class LiveInstances
{
public:
    RecordPtr find(const QString &key) const;
    // Makes `record` the key's live instance, replacing the one there.
    void put(const QString &key, const RecordPtr &record);
    // The same for a key whose hash (Qt's per-process seed) the caller has worked out already.
    void put(const QString &key, size_t hash, const RecordPtr &record);
    // Room for `more` entries beyond those held.
    void reserve(qsizetype more);
    // Removes the key's entry when it names `record` or a released one.
    void removeIf(const QString &key, const Record *record);
    // Drops the entries whose records have been released.
    void sweep();
    qsizetype size() const { return qsizetype(m_entries.size()); }

private:
    struct Entry
    {
        QString key;
        size_t hash;
        std::weak_ptr<Record> record;
    };
    struct Slot
    {
        size_t hash = 0;
        qsizetype entry = -1; // -1: free
    };

    static size_t hashOf(const QString &key);
    // The slot of the key, or of the free slot that ends its probe sequence.
    size_t slotOf(const QString &key, size_t hash) const;
    // The slot that holds the entry at `index`.
    size_t slotOfEntry(qsizetype index) const;
    void removeSlot(size_t slot);
    // Rebuilds the probe array with room for `count` entries at most half full.
    void rehash(size_t count);

    std::vector<Entry> m_entries;
    std::vector<Slot> m_slots; // a power of two long, or empty
};

} // namespace pt
