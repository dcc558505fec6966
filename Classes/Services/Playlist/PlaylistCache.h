#pragma once

#include "Platform/Core/MemoryCache.h"
#include "Services/Playlist/Playlist.h"
#include "Services/Playlist/PlaylistTrack.h"
#include "Services/Playlist/Track.h"

#include <variant>

// The playlist repository's memory: playlists with their tracks attached, each playlist's
// entries in position order, and tracks. Thread-safe; the least recently used entries go past
// its bound, and memory pressure empties it. Entries filled inside a database transaction are
// forgotten when that transaction rolls back, so the cache never holds what the database
// does not.
class PlaylistCache
{
public:
    static PlaylistCache &shared();

    static QString keyForPlaylistIdentifier(const QString &playlistIdentifier);
    static QString keyForPlaylistTrackWithPlaylistIdentifier(const QString &playlistIdentifier);
    static QString keyForTrackIdentifier(const QString &trackIdentifier);

    PlaylistPtr playlistWithIdentifier(const QString &playlistIdentifier) const;
    std::optional<PlaylistTrackList>
    playlistTracksForPlaylistIdentifier(const QString &playlistIdentifier) const;
    TrackPtr trackWithKey(const QString &trackIdentifier) const;

    // Each setter ignores nothing (a null record).
    void setPlaylist(const PlaylistPtr &playlist);
    void setPlaylistTracksForPlaylistIdentifier(const PlaylistTrackList &entries,
                                                const QString &playlistIdentifier);
    void setTrack(const TrackPtr &track);

    // Removes the playlist and its entry list.
    void removePlaylistForIdentifier(const QString &playlistIdentifier);
    void removePlaylistTracksForPlaylistIdentifier(const QString &playlistIdentifier);
    void removeTrackForIdentifier(const QString &trackIdentifier);

    // Empties the cache (memory pressure does the same).
    void clear();

private:
    using Entry = std::variant<PlaylistPtr, PlaylistTrackList, TrackPtr>;

    void insert(const QString &key, Entry entry);

    // Every class detail a sync stores caches its playlist, entry list and tracks here: a
    // bound keeps a long sync from holding them all. A few dozen playlists with their tracks.
    static constexpr qsizetype kMostEntries = 512;
    pt::MemoryCache<QString, Entry> m_cache{{.limits = {.count = kMostEntries}}};
};
