#pragma once

#include "Platform/Core/MemoryCache.h"
#include "Platform/Storage/SaveResult.h"
#include "Templates/Essentials/Records/EssentialsRoutine.h"
#include "Templates/Essentials/Services/CacheInvalidationDelegate.h"
#include "Templates/Essentials/Services/RepositoryCacheLimits.h"

#include <QSet>
#include <atomic>

// Routines of the classes, cached under "routine_<id>" with their exercises and guide attached.
// Receives the exercise repository's invalidations and passes them on to the class repository.
class EssentialsRoutineService : public CacheInvalidationDelegate
{
public:
    static EssentialsRoutineService &shared();

    // In position order, each with its exercises and guide; the list is not cached.
    QList<EssentialsRoutinePtr> routinesWithClassIdentifier(const QString &classIdentifier);
    EssentialsRoutinePtr routineWithIdentifier(const QString &identifier);
    static QString routineGuideIdentifier(const QString &routineIdentifier)
    {
        return EssentialsGuide::routineGuideIdentifier(routineIdentifier);
    }

    // A server copy with its class, position, guide and exercises set.
    pt::SaveResult saveRoutine(const EssentialsRoutinePtr &routine);
    // The same, with the stored routine of that identifier as the caller already looked it up
    // (nothing: none is stored), as the detail sync does for a whole class at once.
    pt::SaveResult saveRoutine(const EssentialsRoutinePtr &routine,
                               const EssentialsRoutinePtr &stored);
    // Deletes the stored routines of the class that the new list no longer holds, in one
    // statement; false when that fails (then none is deleted).
    bool removeOrphanedRoutinesForClassIdentifier(const QList<EssentialsRoutinePtr> &routines,
                                                  const QString &classIdentifier);
    // Deletes only the routine: its guide and exercises stay stored.
    pt::SaveResult deleteRoutine(const EssentialsRoutinePtr &routine);
    // deleteRoutine for stored routines, in one statement; false when it fails (none deleted).
    bool deleteRoutines(const QList<EssentialsRoutinePtr> &routines);
    static QSet<QString> identifiersForRoutines(const QList<EssentialsRoutinePtr> &routines);

    void invalidate(const QString &routineIdentifier) override;

    // The class repository, set when it is built; until then invalidations stop here.
    void setInvalidationDelegate(CacheInvalidationDelegate *delegate) { m_delegate = delegate; }
    CacheInvalidationDelegate *invalidationDelegate() const { return m_delegate; }

private:
    EssentialsRoutineService();

    void attachChildren(const EssentialsRoutinePtr &routine);
    void passUp(const QString &classIdentifier);
    // What deleteRoutine does after the statement, for routines deleted together.
    void forgetDeleted(const QList<EssentialsRoutinePtr> &removed);

    // The cache holds routines only, so the identifier is the key: a save builds no key text.
    static QString cacheKey(const QString &id) { return id; }

    pt::MemoryCache<QString, EssentialsRoutinePtr> m_cache{
        essentials::cacheOfAtMost(essentials::cacheLimits::routines)};
    // Set once while the repositories are built, read by any thread that invalidates.
    std::atomic<CacheInvalidationDelegate *> m_delegate{nullptr};
};
