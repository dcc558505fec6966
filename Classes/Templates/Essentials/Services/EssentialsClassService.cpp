/*
 * Runs the class repository, a singleton. It reads class records from the record store, attaches
 * their routines and guide from the routine and guide services, and caches the result by
 * identifier. A save applies a server copy onto the stored instance, or stores the copy itself
 * when there is none, and caches the result only on success. Record notices drop deleted classes
 * and prefetch artwork for added or updated ones. A memory warning empties the cache, and the
 * routine service reports child changes through invalidate. A routine's playlist track is found
 * through its class.
 */
#include "Templates/Essentials/Services/EssentialsClassService.h"

#include "Platform/Core/MemoryWarning.h"
#include "Platform/Storage/RecordNotifications.h"
#include "Platform/Storage/RecordStore.h"
#include "Services/Playlist/PlaylistService.h"
#include "Templates/Essentials/API/EssentialsClassAPI.h"
#include "Templates/Essentials/Services/EssentialsGuideService.h"
#include "Templates/Essentials/Services/EssentialsRoutineService.h"
#include "Templates/Essentials/Services/EssentialsService.h"
#include "Templates/Essentials/Services/RepositorySupport.h"

// A function-local static, built on the first call; building it also sets up the routine service
// as shown in the constructor.
EssentialsClassService &EssentialsClassService::shared()
{
    static EssentialsClassService instance;
    return instance;
}

// The observer tokens go into m_observers and the handlers capture this, which lives as long as
// the static instance.
EssentialsClassService::EssentialsClassService() : m_essentialsService(EssentialsService::shared())
{
    // Building the class repository builds the whole chain: the routine repository makes
    // itself the exercise repository's delegate.
    EssentialsRoutineService::shared().setInvalidationDelegate(this);

    auto &center = pt::NotificationCenter::defaultCenter();
    const QVariant recordClass = QStringLiteral("EssentialsClass");
    m_observers.push_back(center.addObserver(
        pt::RecordInsertNotification, [this](const pt::Notification &n) { handleAddedClass(n); },
        recordClass));
    m_observers.push_back(center.addObserver(
        pt::RecordUpdateNotification, [this](const pt::Notification &n) { handleUpdatedClass(n); },
        recordClass));
    m_observers.push_back(center.addObserver(
        pt::RecordDeleteNotification, [this](const pt::Notification &n) { handleDeletedClass(n); },
        recordClass));
    m_observers.push_back(
        center.addObserver(pt::MemoryWarning::notificationName,
                           [this](const pt::Notification &) { memoryWarning(); }));
}

// Replaces both children from the services even on a cached record, so each read carries the
// routines and guide those services hold now.
void EssentialsClassService::attachChildren(const EssentialsClassPtr &record)
{
    const QString identifier = record->identifier();
    record->setRoutines(EssentialsRoutineService::shared().routinesWithClassIdentifier(identifier));
    record->setGuide(EssentialsGuideService::shared().guideWithIdentifier(
        EssentialsGuide::classGuideIdentifier(identifier)));
}

EssentialsClassPtr EssentialsClassService::classWithIdentifier(const QString &identifier)
{
    // An empty identifier returns null without touching the cache or the store.
    if (identifier.isEmpty())
        return nullptr;
    // Cache first, then the store; a miss in both returns null and caches nothing.
    EssentialsClassPtr record = m_cache.object(cacheKey(identifier)).value_or(nullptr);
    if (!record)
        record = pt::RecordStore::instanceWithPrimaryKey<EssentialsClass>(identifier);
    if (!record)
        return nullptr;
    // Reading the children refills the lists below and passes that up the chain, which drops
    // this class's entry; cache it afterwards, now that it holds the fresh children.
    attachChildren(record);
    essentials::cacheUntilRollback(m_cache, cacheKey(identifier), record);
    return record;
}

EssentialsClassPtr EssentialsClassService::classWithIdentifierCachedOnly(const QString &identifier,
                                                                         bool cachedOnly)
{
    // With cachedOnly false this is the full read, including the store and the children.
    if (!cachedOnly)
        return classWithIdentifier(identifier);
    if (identifier.isEmpty())
        return nullptr;
    // Only the cache: a class not read or saved since its entry was last dropped returns null, and
    // nothing is read from the store.
    return m_cache.object(cacheKey(identifier)).value_or(nullptr);
}

pt::SaveResult EssentialsClassService::saveClass(const EssentialsClassPtr &serverCopy)
{
    // The live instance is the cached one when there is one; its children need not be read,
    // since the server copy's replace them.
    return saveClass(serverCopy, pt::RecordStore::instanceWithPrimaryKey<EssentialsClass>(
                                     serverCopy->identifier()));
}

pt::SaveResult EssentialsClassService::saveClass(const EssentialsClassPtr &serverCopy,
                                                 const EssentialsClassPtr &stored)
{
    // A stored instance takes the server's fields in place, so other holders of that pointer see
    // them; without one, the server copy itself becomes the record.
    EssentialsClassPtr target = stored;
    if (target)
        target->applyServerChanges(*serverCopy);
    else
        target = serverCopy;
    const pt::SaveResult result = pt::RecordStore::save(target);
    // Taken from target, which after applyServerChanges carries the server copy's identifier.
    const QString key = cacheKey(target->identifier());
    // The entry is dropped whatever the outcome and re-added only on success, so a failed save
    // leaves nothing cached under the key.
    m_cache.remove(key);
    if (essentials::isSuccess(result))
        essentials::cacheUntilRollback(m_cache, key, target);
    return result;
}

pt::Promise<EssentialsClassPtr>
EssentialsClassService::fetchClassDetailsForIdentifier(const QString &identifier)
{
    using Promise = pt::Promise<EssentialsClassPtr>;
    return Promise([&identifier](Promise::Fulfil fulfil, Promise::Reject reject) {
        // Passes the API's record through unchanged; a failure rejects with no error value.
        EssentialsClassAPI()
            .v1_fetchClass(identifier)
            .then([fulfil](const EssentialsClassPtr &record) { fulfil(record); })
            .catchError([reject] { reject(); });
    });
}

QStringList EssentialsClassService::identifiersForIncompleteClasses()
{
    QStringList identifiers;
    // Lists the stored classes whose complete column is false, as their identifiers, in the order
    // the store returns them.
    const auto incomplete =
        pt::RecordStore::instancesWhere<EssentialsClass>(QStringLiteral("complete = ?"), {false});
    for (const auto &record : incomplete)
        identifiers.append(record->identifier());
    return identifiers;
}

void EssentialsClassService::invalidate(const QString &classIdentifier)
{
    // Drops only this class's entry; no delegate is called from here.
    m_cache.remove(cacheKey(classIdentifier));
}

void EssentialsClassService::prefetchArtwork(const pt::Notification &notification)
{
    // With prefetching off, added and updated notices do nothing.
    if (!EssentialsService::prefetchArtworkEnabled())
        return;
    QList<QUrl> urls;
    // Every class in the notice adds its artwork URL, empty ones included, and all of them go in
    // one fetch.
    for (const auto &record : pt::RecordNotices::instancesOf<EssentialsClass>(notification))
        urls.append(record->artworkURL());
    m_essentialsService.fetchArtworkForURLs(urls);
}

void EssentialsClassService::handleAddedClass(const pt::Notification &notification)
{
    prefetchArtwork(notification);
}

void EssentialsClassService::handleUpdatedClass(const pt::Notification &notification)
{
    prefetchArtwork(notification);
}

void EssentialsClassService::handleDeletedClass(const pt::Notification &notification)
{
    // Removes the entry of each class in the delete notice; nothing is read from the store.
    for (const auto &record : pt::RecordNotices::instancesOf<EssentialsClass>(notification))
        m_cache.remove(cacheKey(record->identifier()));
}

void EssentialsClassService::memoryWarning()
{
    // Drops every cached class; the next read goes to the store and attaches the children again.
    m_cache.clear();
}

TrackPtr EssentialsClassService::trackForRoutine(const EssentialsRoutinePtr &routine)
{
    // A null routine, an unknown class, or a class with no playlist identifier gives no track.
    if (!routine)
        return nullptr;
    // Goes through the full read, so this re-attaches the class's children and caches the class
    // again.
    const EssentialsClassPtr cls = classWithIdentifier(routine->classIdentifier());
    if (!cls || cls->playlistIdentifier().isEmpty())
        return nullptr;
    const PlaylistPtr playlist =
        PlaylistService::shared().playlistWithIdentifier(cls->playlistIdentifier());
    // Passes the class's mode, its playlist, the count of attached routines and the routine's
    // position: with 5 routines and position 2 that is 5 and 2.
    return PlaylistService::integratedTrackForRoutinePosition(
        cls->playlistMode(), playlist, cls->routines().size(), quint64(routine->position()));
}
