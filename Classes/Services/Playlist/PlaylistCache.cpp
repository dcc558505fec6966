/*
 * Keeps playlists, per-playlist entry lists and tracks in one bounded memory cache under string
 * keys with a different prefix for each kind, each value held as one alternative of a variant.
 * Readers build the key from an identifier and get an empty result when the key is absent or holds
 * another kind. Setters build the key from the record's own identifier. Every insert also
 * registers a removal of its key for when the transaction open on the database queue rolls back.
 * Removing a playlist also drops its entry list.
 */
#include "Services/Playlist/PlaylistCache.h"

#include "Platform/Storage/RecordStore.h"

namespace {

// Runs when the database transaction that is open on the calling thread rolls back. Only the
// database queue can be inside a transaction; elsewhere nothing is registered.
void whenOpenTransactionRollsBack(const std::function<void()> &block)
{
    // Off the database queue nothing is registered, so an insert made on another thread stays
    // cached whatever happens to a transaction.
    if (!pt::RecordStore::databaseQueue().isCurrent())
        return;
    // Registers only while a transaction is open, so an insert made on the queue outside any
    // transaction is kept.
    pt::RecordStore::inDatabase([&block](pt::Database &database) {
        if (database.inTransaction())
            database.whenRolledBack(block);
    });
}

// Reads one kind out of a cached entry. A missing key and an entry holding another alternative of
// the variant both give a default-constructed T, which is a null pointer for the record types.
template <typename T, typename Entry> T valueOf(const std::optional<Entry> &entry)
{
    if (!entry)
        return T();
    if (const T *value = std::get_if<T>(&*entry))
        return *value;
    return T();
}

} // namespace

PlaylistCache &PlaylistCache::shared()
{
    // A function-local static, built once on the first call; every later call returns the same
    // cache.
    static PlaylistCache cache;
    return cache;
}

// Each kind of entry has its own prefix, so one identifier can key a playlist and its entry list
// at once. For example, "7" gives "Playlist7" here and "PlaylistTrack7" for the entry list.
QString PlaylistCache::keyForPlaylistIdentifier(const QString &playlistIdentifier)
{
    return QStringLiteral("Playlist%1").arg(playlistIdentifier);
}

QString PlaylistCache::keyForPlaylistTrackWithPlaylistIdentifier(const QString &playlistIdentifier)
{
    return QStringLiteral("PlaylistTrack%1").arg(playlistIdentifier);
}

QString PlaylistCache::keyForTrackIdentifier(const QString &trackIdentifier)
{
    return QStringLiteral("Track_%1").arg(trackIdentifier);
}

PlaylistPtr PlaylistCache::playlistWithIdentifier(const QString &playlistIdentifier) const
{
    return valueOf<PlaylistPtr>(m_cache.object(keyForPlaylistIdentifier(playlistIdentifier)));
}

std::optional<PlaylistTrackList>
PlaylistCache::playlistTracksForPlaylistIdentifier(const QString &playlistIdentifier) const
{
    // An empty list is a valid cached value, so absence is reported as nullopt rather than as an
    // empty list. This lets a caller tell a playlist with no entries from one whose entries are
    // not loaded.
    const auto entry =
        m_cache.object(keyForPlaylistTrackWithPlaylistIdentifier(playlistIdentifier));
    if (!entry || !std::holds_alternative<PlaylistTrackList>(*entry))
        return std::nullopt;
    return std::get<PlaylistTrackList>(*entry);
}

TrackPtr PlaylistCache::trackWithKey(const QString &trackIdentifier) const
{
    return valueOf<TrackPtr>(m_cache.object(keyForTrackIdentifier(trackIdentifier)));
}

void PlaylistCache::setPlaylist(const PlaylistPtr &playlist)
{
    // A null pointer is dropped, since there is no identifier to build the key from.
    if (playlist)
        insert(keyForPlaylistIdentifier(playlist->identifier()), playlist);
}

void PlaylistCache::setPlaylistTracksForPlaylistIdentifier(const PlaylistTrackList &entries,
                                                           const QString &playlistIdentifier)
{
    // The key comes from the given identifier, not from the entries, so an empty list can be
    // cached too.
    insert(keyForPlaylistTrackWithPlaylistIdentifier(playlistIdentifier), entries);
}

void PlaylistCache::setTrack(const TrackPtr &track)
{
    if (track)
        insert(keyForTrackIdentifier(track->identifier()), track);
}

void PlaylistCache::removePlaylistForIdentifier(const QString &playlistIdentifier)
{
    m_cache.remove(keyForPlaylistIdentifier(playlistIdentifier));
    // Dropping the entry list as well keeps a later reload of the playlist from attaching tracks
    // from stale entries.
    removePlaylistTracksForPlaylistIdentifier(playlistIdentifier);
}

void PlaylistCache::removePlaylistTracksForPlaylistIdentifier(const QString &playlistIdentifier)
{
    m_cache.remove(keyForPlaylistTrackWithPlaylistIdentifier(playlistIdentifier));
}

void PlaylistCache::removeTrackForIdentifier(const QString &trackIdentifier)
{
    m_cache.remove(keyForTrackIdentifier(trackIdentifier));
}

void PlaylistCache::clear()
{
    m_cache.clear();
}

void PlaylistCache::insert(const QString &key, Entry entry)
{
    // The entry goes in first and the rollback removal is registered after it. That removal
    // deletes whatever the key holds when the rollback comes, which may be a value set later.
    m_cache.insert(key, std::move(entry));
    whenOpenTransactionRollsBack([this, key] { m_cache.remove(key); });
}
