#pragma once

#include "Platform/Core/MemoryCache.h"
#include "Platform/Storage/RecordStore.h"
#include "Platform/Storage/SaveResult.h"

#include <QString>

#include <optional>

namespace essentials {

namespace detail {
// Drops `keys` from the cache at `cache`, whose type the caller knows.
using DropKeys = void (*)(void *cache, const QStringList &keys);
// The list of keys the cache at `cache` took inside the transaction open in the calling
// database block; they are dropped together (by `drop`) should it roll back. Nothing outside
// a transaction. One list per cache and transaction rather than a rollback block per key: a
// class tree's save caches hundreds of records.
QStringList *keysToDropOnRollback(void *cache, DropKeys drop);
} // namespace detail

bool isSuccess(pt::SaveResult result);

// Caches `value` under `key` and drops it again should the surrounding transaction roll back.
// The record layer then puts memory back as the database is; so no cache hands out a record
// the database does not hold.
template <typename V>
void cacheUntilRollback(pt::MemoryCache<QString, V> &cache, const pt::HashedKey<QString> &key,
                        const V &value)
{
    cache.insert(key, value);
    const detail::DropKeys drop = [](void *target, const QStringList &keys) {
        auto &typed = *static_cast<pt::MemoryCache<QString, V> *>(target);
        for (const QString &dropped : keys)
            typed.remove(dropped);
    };
    if (QStringList *keys = detail::keysToDropOnRollback(&cache, drop))
        keys->append(key.key);
}

template <typename V>
void cacheUntilRollback(pt::MemoryCache<QString, V> &cache, const QString &key, const V &value)
{
    cacheUntilRollback(cache, pt::HashedKey<QString>(key), value);
}

// Saves `target` and caches it under its stored key, which its save has hashed already; the
// cache's key for the record must be its primary key. The entry of `identifier` (the record's
// key before the save) goes when the save fails or moved the record to another key.
template <typename V>
pt::SaveResult saveAndCacheByKey(pt::MemoryCache<QString, V> &cache, const QString &identifier,
                                 const V &target)
{
    std::optional<pt::HashedKey<QString>> savedKey;
    const pt::SaveResult result = pt::RecordStore::save(target, savedKey);
    const bool cached = isSuccess(result) && savedKey;
    if (!cached || savedKey->key != identifier)
        cache.remove(identifier);
    if (cached)
        cacheUntilRollback(cache, *savedKey, target); // replaces the entry
    return result;
}

template <typename T>
QStringList identifiersOf(const QList<std::shared_ptr<T>> &records)
{
    QStringList identifiers;
    identifiers.reserve(records.size());
    for (const auto &record : records)
        identifiers.append(record->identifier());
    return identifiers;
}

// Deletes the records a statement's condition matches, then hands them to `forgetDeleted` (the
// caches they leave); true when nothing failed, none deleted otherwise.
template <typename T, typename Forget>
bool removeMatching(const QString &condition, const QVariantList &arguments,
                    Forget &&forgetDeleted)
{
    QList<std::shared_ptr<T>> removed;
    const pt::SaveResult result = pt::RecordStore::removeWhere<T>(condition, arguments, &removed);
    forgetDeleted(removed);
    return isSuccess(result);
}

// Deletes, in one statement, the stored children of the given parents (`parentColumn` holds a
// child's parent) that are not among the kept ones: the orphans a new list of children leaves.
template <typename Child, typename Forget>
bool removeChildrenNotKept(const QString &parentColumn, const QStringList &parents,
                           const QList<std::shared_ptr<Child>> &kept, Forget &&forgetDeleted)
{
    return removeMatching<Child>(
        parentColumn + QStringLiteral(" IN (SELECT value FROM json_each(?)) AND identifier NOT "
                                      "IN (SELECT value FROM json_each(?))"),
        {pt::RecordStore::textList(parents), pt::RecordStore::textList(identifiersOf(kept))},
        std::forward<Forget>(forgetDeleted));
}

// Deletes the stored rows of these records in one statement.
template <typename T, typename Forget>
bool removeAll(const QList<std::shared_ptr<T>> &records, Forget &&forgetDeleted)
{
    if (records.isEmpty())
        return true;
    return removeMatching<T>(QStringLiteral("identifier IN (SELECT value FROM json_each(?))"),
                             {pt::RecordStore::textList(identifiersOf(records))},
                             std::forward<Forget>(forgetDeleted));
}

} // namespace essentials
