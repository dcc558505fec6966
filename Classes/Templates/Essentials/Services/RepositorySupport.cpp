#include "Templates/Essentials/Services/RepositorySupport.h"

#include "Platform/Storage/Database.h"
#include "Platform/Storage/RecordStore.h"
#include "Services/Storage/ModelHelper.h"

#include <algorithm>
#include <array>
#include <memory>

namespace essentials::detail {

namespace {

// The keys one cache took inside one transaction. Owned by the transaction's rollback block,
// so it goes when the transaction ends either way, and leaves the open lists with it.
class PendingDrops
{
public:
    PendingDrops(void *cache, DropKeys drop);
    ~PendingDrops();
    PendingDrops(const PendingDrops &) = delete;
    PendingDrops &operator=(const PendingDrops &) = delete;

    void *cache() const { return m_cache; }
    QStringList &keys() { return m_keys; }
    void dropAll() const { m_drop(m_cache, m_keys); }

private:
    void *m_cache;
    DropKeys m_drop;
    QStringList m_keys;
};

// The lists of the open transaction, one per cache that took keys in it. Touched only inside
// database blocks, which run one at a time (the queue orders them), so no lock. Trivially
// destructible, so a list that outlives it at exit still finds it.
struct OpenLists
{
    std::array<PendingDrops *, 32> lists{};
    size_t count = 0;
};

OpenLists &openLists()
{
    static OpenLists open;
    return open;
}

PendingDrops::PendingDrops(void *cache, DropKeys drop) : m_cache(cache), m_drop(drop)
{
    // Should there ever be more caches than room, this one just is not shared.
    OpenLists &open = openLists();
    if (open.count < open.lists.size())
        open.lists[open.count++] = this;
}

PendingDrops::~PendingDrops()
{
    OpenLists &open = openLists();
    const auto end = open.lists.begin() + open.count;
    const auto found = std::find(open.lists.begin(), end, this);
    if (found != end) {
        *found = open.lists[--open.count];
        open.lists[open.count] = nullptr;
    }
}

} // namespace

QStringList *keysToDropOnRollback(void *cache, DropKeys drop)
{
    // Only a caller inside a database block can be inside a transaction; anyone else would
    // merely wait for the queue and find whatever transaction another block left open.
    if (!pt::RecordStore::databaseQueue().isCurrent())
        return nullptr;
    OpenLists &open = openLists();
    for (size_t i = 0; i < open.count; ++i) {
        if (open.lists[i]->cache() == cache)
            return &open.lists[i]->keys();
    }
    QStringList *keys = nullptr;
    pt::RecordStore::inDatabase([&](pt::Database &database) {
        if (!database.inTransaction())
            return;
        auto list = std::make_shared<PendingDrops>(cache, drop);
        keys = &list->keys();
        database.whenRolledBack([list] { list->dropAll(); });
    });
    return keys;
}

} // namespace essentials::detail

namespace essentials {

bool isSuccess(pt::SaveResult result)
{
    return ModelHelper::successForSaveResult(result);
}

} // namespace essentials
