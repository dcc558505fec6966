/*
 * Serves playlists, their ordered entries and tracks by reading PlaylistCache before the record
 * store. It writes server copies back as a playlist row, one entry row per position and a row per
 * track. Reads fill the cache on a miss, and saves evict the cache entries they touch so the next
 * read reloads the stored rows. The other methods turn a stored playlist into its tracks' audio
 * URLs and pass them to the installed PlaylistDownloads service, which may be absent. The shared
 * instance observes inserted and updated Track records and starts their downloads when the service
 * has automatic music download on.
 */
#include "Services/Playlist/PlaylistService.h"

#include "Platform/Core/Logging.h"
#include "Platform/Storage/RecordNotifications.h"
#include "Platform/Storage/RecordStore.h"
#include "Services/Playlist/PlaylistAPI.h"
#include "Services/Playlist/PlaylistCache.h"
#include "Services/Playlist/PlaylistLogging.h"
#include "Services/Storage/ModelHelper.h"

#include <algorithm>

namespace {

// The record class name both observers filter on, so notices for other record classes never reach
// the handlers.
const QString kTrackClass = QStringLiteral("Track");

PlaylistDownloads *downloads()
{
    // Logs a warning when no service is installed; each caller checks the null result before using
    // it.
    PlaylistDownloads *installed = PlaylistDownloads::installed();
    if (!installed)
        qCWarning(lcPlaylist) << "No download service is installed";
    return installed;
}

QList<DownloadRequest> requestsForTracks(const TrackList &tracks)
{
    QList<DownloadRequest> requests;
    // A track without an audio URL gets no request. Each request carries the track's byte count
    // along with its URL.
    for (const TrackPtr &track : tracks) {
        const QUrl url = track->audioURL();
        if (!url.isEmpty())
            requests.append(DownloadRequest{url, track->bytes()});
    }
    return requests;
}

} // namespace

PlaylistService &PlaylistService::shared()
{
    static PlaylistService service;
    return service;
}

PlaylistService::PlaylistService()
{
    auto &center = pt::NotificationCenter::defaultCenter();
    // Both observers are registered once, from the shared instance's constructor, and their
    // handles are kept in members.
    m_addedTrackObserver = center.addObserver(
        pt::RecordInsertNotification,
        [this](const pt::Notification &notification) { handleAddedTrack(notification); },
        kTrackClass);
    m_updatedTrackObserver = center.addObserver(
        pt::RecordUpdateNotification,
        [this](const pt::Notification &notification) { handleUpdatedTrack(notification); },
        kTrackClass);
}

PlaylistPtr PlaylistService::playlistWithIdentifier(const QString &playlistIdentifier) const
{
    // An empty identifier returns null before the cache or the store is touched.
    if (playlistIdentifier.isEmpty())
        return nullptr;
    PlaylistCache &cache = PlaylistCache::shared();
    if (PlaylistPtr cached = cache.playlistWithIdentifier(playlistIdentifier))
        return cached;
    PlaylistPtr stored = pt::RecordStore::instanceWithPrimaryKey<Playlist>(playlistIdentifier);
    if (!stored)
        return nullptr;
    // Tracks are attached before the playlist is cached, so the cached copy carries them. Loading
    // them also caches the entry list and each track that is found.
    stored->setTracks(tracksForPlaylistIdentifier(playlistIdentifier));
    // Inside a transaction, this cached copy is evicted again if the transaction rolls back.
    cache.setPlaylist(stored);
    return stored;
}

TrackList PlaylistService::tracksForPlaylistIdentifier(const QString &playlistIdentifier) const
{
    if (playlistIdentifier.isEmpty())
        return {};
    PlaylistCache &cache = PlaylistCache::shared();
    std::optional<PlaylistTrackList> entries =
        cache.playlistTracksForPlaylistIdentifier(playlistIdentifier);
    if (!entries) {
        // On a miss the entries come from the store, and the list is cached even when it is empty,
        // so a playlist with no entries is not queried again.
        entries = pt::RecordStore::instancesWhere<PlaylistTrack>(
            QStringLiteral("playlistIdentifier = ? ORDER BY position ASC"), {playlistIdentifier});
        // Orders by position again in memory; stable_sort keeps entries with equal positions in
        // the order the store returned them.
        std::stable_sort(entries->begin(), entries->end(),
                         [](const PlaylistTrackPtr &a, const PlaylistTrackPtr &b) {
                             return a->position() < b->position();
                         });
        cache.setPlaylistTracksForPlaylistIdentifier(*entries, playlistIdentifier);
    }
    TrackList tracks;
    // Entries whose track is not stored are skipped, so the result may be shorter than the entry
    // list. For example, entries for tracks A, B and C with B missing give [A, C] and one log
    // line.
    tracks.reserve(entries->size());
    for (const PlaylistTrackPtr &entry : std::as_const(*entries)) {
        if (TrackPtr track = trackForIdentifier(entry->trackIdentifier()))
            tracks.append(std::move(track));
        else
            pt::SystemLog::write(PlaylistLog::missingTrack);
    }
    return tracks;
}

TrackPtr PlaylistService::trackForIdentifier(const QString &trackIdentifier) const
{
    if (trackIdentifier.isEmpty())
        return nullptr;
    PlaylistCache &cache = PlaylistCache::shared();
    // A missing track is never cached, so each lookup for it goes to the store again.
    if (TrackPtr cached = cache.trackWithKey(trackIdentifier))
        return cached;
    TrackPtr stored = pt::RecordStore::instanceWithPrimaryKey<Track>(trackIdentifier);
    if (stored)
        cache.setTrack(stored);
    return stored;
}

pt::Promise<PlaylistPtr>
PlaylistService::fetchPlaylistForIdentifier(const QString &playlistIdentifier) const
{
    // Wraps the API call in a new promise that forwards the received playlist to fulfil and turns
    // any error into a bare reject().
    return pt::Promise<PlaylistPtr>([&playlistIdentifier](auto fulfil, auto reject) {
        PlaylistAPI::v1_fetchPlaylist(playlistIdentifier)
            .then([fulfil](const PlaylistPtr &playlist) { fulfil(playlist); })
            .catchError([reject](const std::optional<pt::Error> &) { reject(); });
    });
}

bool PlaylistService::savePlaylist(const PlaylistPtr &playlist) const
{
    if (!playlist)
        return false;
    const QString identifier = playlist->identifier();
    bool failed = false;

    // Evicting first makes the playlistWithIdentifier call at the end miss the cache and reload
    // from the store. The playlist it returns then carries the tracks of the entries written
    // below.
    PlaylistCache::shared().removePlaylistForIdentifier(identifier);

    // The entries are rewritten from the server's order every time; old ones go first so that
    // a track that moved does not collide with its former (playlist, track, position) row.
    const auto oldEntries = pt::RecordStore::instancesWhere<PlaylistTrack>(
        QStringLiteral("playlistIdentifier = ?"), {identifier});
    // A failed removal stops the removals. The failed flag is never reset, so any failed step
    // makes the result false while the later steps still run.
    for (const PlaylistTrackPtr &entry : oldEntries) {
        if (!ModelHelper::successForSaveResult(pt::RecordStore::remove(entry))) {
            failed = true;
            break;
        }
    }

    const TrackList tracks = playlist->tracks();
    // Positions are the list indexes, so the third track gets position 2. A failed track save
    // marks failure but its entry is still written, while a failed entry save stops the loop.
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        const TrackPtr &track = tracks.at(i);
        if (!ModelHelper::successForSaveResult(saveTrack(track)))
            failed = true;
        const auto entry = PlaylistTrack::create(identifier, track->identifier(), quint64(i));
        if (!ModelHelper::successForSaveResult(pt::RecordStore::save(entry))) {
            failed = true;
            break;
        }
    }

    pt::SaveResult result;
    // When a stored playlist exists it takes the server's values and is saved; otherwise the
    // server copy itself is inserted.
    if (PlaylistPtr stored = playlistWithIdentifier(identifier)) {
        stored->apply(*playlist);
        result = pt::RecordStore::save(stored);
    } else {
        result = pt::RecordStore::save(playlist);
    }
    if (!ModelHelper::successForSaveResult(result))
        failed = true;
    return !failed;
}

pt::SaveResult PlaylistService::saveTrack(const TrackPtr &track) const
{
    if (!track)
        return pt::SaveResult::Failed;
    // Without a stored track, the server copy itself is saved as a new row.
    TrackPtr target = track;
    if (TrackPtr stored = trackForIdentifier(track->identifier())) {
        stored->apply(*track);
        target = stored;
    }
    // Evicted after the lookup, which may have just cached the stored track, so the next read
    // loads the saved row.
    PlaylistCache::shared().removeTrackForIdentifier(track->identifier());
    return pt::RecordStore::save(target);
}

TrackPtr PlaylistService::integratedTrackForRoutinePosition(const QString &classPlaylistMode,
                                                            const PlaylistPtr &playlist,
                                                            qsizetype routineCount,
                                                            quint64 routinePosition)
{
    // A null playlist, or any mode other than Playlist::modeIntegrated, pairs nothing.
    if (!playlist || classPlaylistMode != Playlist::modeIntegrated)
        return nullptr;
    const TrackList tracks = playlist->tracks();
    // A stored position beyond the list (routines changed since) pairs with nothing.
    if (tracks.size() != routineCount || routinePosition >= quint64(tracks.size()))
        return nullptr;
    return tracks.at(qsizetype(routinePosition));
}

QList<QUrl> PlaylistService::urlsForPlaylist(const PlaylistPtr &playlist)
{
    QList<QUrl> urls;
    if (!playlist)
        return urls;
    for (const TrackPtr &track : playlist->tracks()) {
        const QUrl url = track->audioURL();
        if (!url.isEmpty())
            urls.append(url);
    }
    return urls;
}

QList<QUrl> PlaylistService::urlsForPlaylistIdentifier(const QString &playlistIdentifier) const
{
    // Goes through playlistWithIdentifier, so it reads the cache and may fill it; an unknown or
    // empty identifier gives an empty list.
    return urlsForPlaylist(playlistWithIdentifier(playlistIdentifier));
}

void PlaylistService::syncPlaylistWithIdentifier(const QString &playlistIdentifier) const
{
    const PlaylistPtr playlist = playlistWithIdentifier(playlistIdentifier);
    if (!playlist)
        return;
    // Returns before looking up the service when no track has an audio URL, so no warning is
    // logged in that case.
    const QList<DownloadRequest> requests = requestsForTracks(playlist->tracks());
    if (requests.isEmpty())
        return;
    if (PlaylistDownloads *service = downloads())
        service->beginDownloadingFilesForRequests(requests);
}

bool PlaylistService::syncRequiredForPlaylistWithIdentifier(const QString &playlistIdentifier) const
{
    const QList<QUrl> urls = urlsForPlaylistIdentifier(playlistIdentifier);
    // No URLs means nothing to download, so the answer is false without asking the service.
    if (urls.isEmpty())
        return false;
    PlaylistDownloads *service = downloads();
    return service && service->isDownloadRequiredForURLs(urls);
}

bool PlaylistService::isSyncInProgressForPlaylistWithIdentifier(
    const QString &playlistIdentifier) const
{
    const QList<QUrl> urls = urlsForPlaylistIdentifier(playlistIdentifier);
    if (urls.isEmpty())
        return false;
    PlaylistDownloads *service = downloads();
    // A missing service also gives false.
    return service && service->downloadCountForURLs(urls, true) > 0;
}

DownloadFailures PlaylistService::takeSyncFailuresForPlaylistWithIdentifier(
    const QString &playlistIdentifier) const
{
    const QList<QUrl> urls = urlsForPlaylistIdentifier(playlistIdentifier);
    PlaylistDownloads *service = downloads();
    // Gives empty failures when there is no service or no URL. The missing-service warning is
    // logged even when there are no URLs, because the lookup happens first.
    return service && !urls.isEmpty() ? service->takeUnannouncedFailures(urls)
                                      : DownloadFailures{};
}

DownloadProgress
PlaylistService::syncProgressForPlaylistWithIdentifier(const QString &playlistIdentifier) const
{
    DownloadProgress progress;
    // Without a service, the default-constructed progress is returned and still logged.
    if (PlaylistDownloads *service = downloads())
        progress = service->progressForURLs(urlsForPlaylistIdentifier(playlistIdentifier));
    // Each call writes one system-log line with the identifier and the progress text.
    pt::SystemLog::write(
        PlaylistLog::progressFormat.arg(playlistIdentifier, progress.description()));
    return progress;
}

void PlaylistService::handleAddedTrack(const pt::Notification &notification) const
{
    // Inserted and updated tracks are handled the same way.
    autoDownload(notification);
}

void PlaylistService::handleUpdatedTrack(const pt::Notification &notification) const
{
    autoDownload(notification);
}

void PlaylistService::autoDownload(const pt::Notification &notification) const
{
    PlaylistDownloads *service = PlaylistDownloads::installed();
    // Uses installed() rather than downloads(), so a missing service returns quietly, without a
    // warning.
    if (!service || !service->autoDownloadMusic())
        return;
    const TrackList tracks = pt::RecordNotices::instancesOf<Track>(notification);
    // Logs the number of tracks in the notice, counting those without an audio URL that get no
    // request.
    pt::SystemLog::write(PlaylistLog::autoDownloadFormat.arg(tracks.size()));
    const QList<DownloadRequest> requests = requestsForTracks(tracks);
    if (!requests.isEmpty())
        service->beginDownloadingFilesForRequests(requests);
}
