/*
 * Looks guides up by identifier through a bounded memory cache in front of the record store, and
 * saves server copies by merging them onto the stored record before saving and recaching it. A
 * read caches what the store returns until any surrounding transaction rolls back. Invalidation
 * drops only the cache entry and leaves the stored row.
 */
#include "Templates/Essentials/Services/EssentialsGuideService.h"

#include "Platform/Storage/RecordStore.h"
#include "Templates/Essentials/Services/RepositorySupport.h"

EssentialsGuideService &EssentialsGuideService::shared()
{
    static EssentialsGuideService instance;
    return instance;
}

EssentialsGuidePtr EssentialsGuideService::guideWithIdentifier(const QString &identifier)
{
    if (identifier.isEmpty())
        return nullptr;
    // A hit skips the store; a miss that finds nothing caches nothing, so the next call reads the
    // store again.
    if (auto cached = m_cache.object(cacheKey(identifier)))
        return *cached;
    auto guide = pt::RecordStore::instanceWithPrimaryKey<EssentialsGuide>(identifier);
    if (guide)
        essentials::cacheUntilRollback(m_cache, cacheKey(identifier), guide);
    return guide;
}

pt::SaveResult EssentialsGuideService::saveGuide(const EssentialsGuidePtr &guide)
{
    if (!guide)
        return pt::SaveResult::NoChanges;
    return saveGuide(guide,
                     pt::RecordStore::instanceWithPrimaryKey<EssentialsGuide>(guide->identifier()));
}

pt::SaveResult EssentialsGuideService::saveGuide(const EssentialsGuidePtr &guide,
                                                 const EssentialsGuidePtr &stored)
{
    if (!guide)
        return pt::SaveResult::NoChanges;
    const QString identifier = guide->identifier();
    EssentialsGuidePtr target = stored;
    // Merging onto the stored instance keeps that instance the one cached; with nothing stored,
    // the server copy itself is saved.
    if (target)
        target->applyServerChanges(*guide);
    else
        target = guide;
    Q_ASSERT(cacheKey(identifier) == identifier); // cached by the key its save hashed
    return essentials::saveAndCacheByKey(m_cache, identifier, target);
}

void EssentialsGuideService::invalidateGuideWithIdentifier(const QString &identifier)
{
    if (!identifier.isEmpty())
        m_cache.remove(cacheKey(identifier));
}
