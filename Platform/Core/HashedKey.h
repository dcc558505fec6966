#pragma once

#include <QHash>
#include <QHashSeed>
#include <utility>

namespace pt {

// A hash key that carries its hash, worked out once with Qt's per-process seed (as a QHash of
// the plain key would hash it). A table of thousands of text keys then grows without hashing
// every key again, and a probe compares keys only when the hashes match.
template <typename K> struct HashedKey
{
    explicit HashedKey(const K &k) : key(k), hash(qHash(k, QHashSeed::globalSeed())) {}
    explicit HashedKey(K &&k) : key(std::move(k)), hash(qHash(key, QHashSeed::globalSeed())) {}

    K key;
    size_t hash;

    friend bool operator==(const HashedKey &a, const HashedKey &b)
    {
        return a.hash == b.hash && a.key == b.key;
    }
    friend size_t qHash(const HashedKey &k, size_t) { return k.hash; }
};

} // namespace pt
