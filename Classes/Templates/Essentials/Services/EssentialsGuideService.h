#pragma once

#include "Platform/Core/MemoryCache.h"
#include "Platform/Storage/SaveResult.h"
#include "Templates/Essentials/Records/EssentialsGuide.h"
#include "Templates/Essentials/Services/RepositoryCacheLimits.h"

// The guides of classes and routines, cached in front of the store under "guide_<id>".
class EssentialsGuideService
{
public:
    static EssentialsGuideService &shared();

    // "class_<id>" or "routine_<id>"; nothing for an empty identifier or one not stored.
    EssentialsGuidePtr guideWithIdentifier(const QString &identifier);
    // Applies a server copy onto the stored guide (or inserts it). No guide: no changes.
    pt::SaveResult saveGuide(const EssentialsGuidePtr &guide);
    // The same, with the stored guide as the caller already looked it up (nothing: none is
    // stored).
    pt::SaveResult saveGuide(const EssentialsGuidePtr &guide, const EssentialsGuidePtr &stored);
    void invalidateGuideWithIdentifier(const QString &identifier);

private:
    EssentialsGuideService() = default;

    // The cache holds guides only, so the identifier is the key: a save builds no key text.
    static QString cacheKey(const QString &identifier) { return identifier; }

    pt::MemoryCache<QString, EssentialsGuidePtr> m_cache{
        essentials::cacheOfAtMost(essentials::cacheLimits::guides)};
};
