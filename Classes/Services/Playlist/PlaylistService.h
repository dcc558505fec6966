#pragma once

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Promise.h"
#include "Platform/Storage/SaveResult.h"
#include "Services/Playlist/DownloadBridge.h"
#include "Services/Playlist/Playlist.h"
#include "Services/Playlist/PlaylistTrack.h"
#include "Services/Playlist/Track.h"

#include <QList>
#include <QUrl>

// The repository of playlists, their entries and tracks (cached in PlaylistCache), and the
// bridge from a playlist to the download service installed as PlaylistDownloads.
//
// Reads may run on any thread; saves run on the database queue inside the caller's
// transaction. The automatic music download observes stored tracks on the main thread.
class PlaylistService
{
public:
    // Created on first use, when it starts observing inserted and updated tracks.
    static PlaylistService &shared();

    PlaylistService(const PlaylistService &) = delete;
    PlaylistService &operator=(const PlaylistService &) = delete;

    // The stored playlist with its tracks attached, or nothing; never creates a record.
    PlaylistPtr playlistWithIdentifier(const QString &playlistIdentifier) const;
    // The playlist's stored tracks in position order; entries without a stored track are
    // skipped ("bad" goes to the system log).
    TrackList tracksForPlaylistIdentifier(const QString &playlistIdentifier) const;
    TrackPtr trackForIdentifier(const QString &trackIdentifier) const;

    // The server's copy of the playlist (unsaved, with tracks); rejected with no error value.
    pt::Promise<PlaylistPtr> fetchPlaylistForIdentifier(const QString &playlistIdentifier) const;

    // Stores a server copy with its entries and tracks, replacing the playlist's old entries.
    // Meant to run inside the caller's transaction: on false, roll back.
    bool savePlaylist(const PlaylistPtr &playlist) const;
    // Applies a server copy onto the stored track (or inserts it) and saves.
    pt::SaveResult saveTrack(const TrackPtr &track) const;

    // The track that plays with the routine at `routinePosition` of a class whose playlist mode
    // is `classPlaylistMode`: only an "INTEGRATED" playlist with exactly one track per routine
    // pairs them; anything else gives nothing.
    static TrackPtr integratedTrackForRoutinePosition(const QString &classPlaylistMode,
                                                      const PlaylistPtr &playlist,
                                                      qsizetype routineCount,
                                                      quint64 routinePosition);

    // The audio URLs of the playlist's tracks in order; tracks without one are left out.
    static QList<QUrl> urlsForPlaylist(const PlaylistPtr &playlist);

    // Asks the download service for every track file of the stored playlist.
    void syncPlaylistWithIdentifier(const QString &playlistIdentifier) const;
    // Whether any track file of the stored playlist is missing.
    bool syncRequiredForPlaylistWithIdentifier(const QString &playlistIdentifier) const;
    // Whether the download service holds a download for a track file that is running or will
    // run again by itself (a download that failed for good waits for the next sync).
    bool isSyncInProgressForPlaylistWithIdentifier(const QString &playlistIdentifier) const;
    // The downloads of the playlist's track files that failed for good and that the member has
    // not been told of; asking counts them as told.
    DownloadFailures takeSyncFailuresForPlaylistWithIdentifier(
        const QString &playlistIdentifier) const;
    // The download progress summed over the playlist's track files.
    DownloadProgress syncProgressForPlaylistWithIdentifier(const QString &playlistIdentifier) const;

    // Observers of stored tracks: start their downloads when automatic music download is on.
    void handleAddedTrack(const pt::Notification &notification) const;
    void handleUpdatedTrack(const pt::Notification &notification) const;

private:
    PlaylistService();

    QList<QUrl> urlsForPlaylistIdentifier(const QString &playlistIdentifier) const;
    void autoDownload(const pt::Notification &notification) const;

    pt::NotificationObserver m_addedTrackObserver;
    pt::NotificationObserver m_updatedTrackObserver;
};
