#pragma once

#include "Platform/Core/MemoryCache.h"
#include "Platform/Storage/SaveResult.h"

#include <QString>
#include <functional>

namespace essentials {

// Runs `forget` when the transaction that is open in the calling database block rolls back.
// The record layer then puts memory back as the database is; a repository uses this to drop
// the cache entries it filled inside that transaction, so no cache hands out a record the
// database does not hold. Nothing happens outside a transaction.
void forgetOnRollback(std::function<void()> forget);

// Caches `value` under `key` and drops it again should the surrounding transaction roll back.
template <typename V>
void cacheUntilRollback(pt::MemoryCache<QString, V> &cache, const QString &key, const V &value)
{
    cache.insert(key, value);
    forgetOnRollback([&cache, key] { cache.remove(key); });
}

bool isSuccess(pt::SaveResult result);

} // namespace essentials
