#pragma once

#include "Platform/Core/MemoryCache.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Promise.h"
#include "Platform/Storage/SaveResult.h"
#include "Services/Playlist/Track.h"
#include "Templates/Essentials/Records/EssentialsClass.h"
#include "Templates/Essentials/Services/CacheInvalidationDelegate.h"
#include "Templates/Essentials/Services/RepositoryCacheLimits.h"

#include <QStringList>

class EssentialsService;

// The repository of class details, top of the invalidation chain (exercise, routine, class).
// Classes are cached under "class_<id>"; every read hands the class out with its routines
// (each with exercises, columns and guide) and its guide attached afresh.
class EssentialsClassService : public CacheInvalidationDelegate
{
public:
    static EssentialsClassService &shared();

    // Nothing for an empty identifier or a class not stored; never creates a record.
    EssentialsClassPtr classWithIdentifier(const QString &identifier);
    // cachedOnly: only the cached class with the children it holds, nothing read from the store.
    EssentialsClassPtr classWithIdentifierCachedOnly(const QString &identifier, bool cachedOnly);
    // Applies a server copy onto the stored class (or inserts it) and caches the saved one.
    pt::SaveResult saveClass(const EssentialsClassPtr &serverCopy);
    // The same, with the stored class as the caller already looked it up (nothing: none is
    // stored).
    pt::SaveResult saveClass(const EssentialsClassPtr &serverCopy,
                             const EssentialsClassPtr &stored);
    // The server's detail as an unsaved class; rejects with nothing on any failure.
    pt::Promise<EssentialsClassPtr> fetchClassDetailsForIdentifier(const QString &identifier);
    QStringList identifiersForIncompleteClasses();
    // The track that plays with the routine when the class's playlist is integrated and holds
    // one track per routine; nothing otherwise.
    TrackPtr trackForRoutine(const EssentialsRoutinePtr &routine);

    void invalidate(const QString &classIdentifier) override;

    void handleAddedClass(const pt::Notification &notification);
    void handleUpdatedClass(const pt::Notification &notification);
    void handleDeletedClass(const pt::Notification &notification);
    void memoryWarning();

private:
    EssentialsClassService();

    void attachChildren(const EssentialsClassPtr &record);
    void prefetchArtwork(const pt::Notification &notification);
    static QString cacheKey(const QString &id) { return QStringLiteral("class_") + id; }

    pt::MemoryCache<QString, EssentialsClassPtr> m_cache{
        essentials::cacheOfAtMost(essentials::cacheLimits::classes)};
    EssentialsService &m_essentialsService;
    std::vector<pt::NotificationObserver> m_observers;
};
