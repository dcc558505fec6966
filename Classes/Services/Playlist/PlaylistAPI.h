#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Core/Promise.h"
#include "Services/Playlist/Playlist.h"

#include <QJsonObject>

// The server's playlists: GET "/playlists/<id>" with the version-1 conventions.
class PlaylistAPI
{
public:
    // The playlist (unsaved, with its tracks). Rejected with the mapper's error when the
    // "response" object cannot be mapped (a playlist without a numeric "id" among them), with
    // no error value on a transport failure or a refused envelope.
    static pt::Promise<PlaylistPtr> v1_fetchPlaylist(const QString &playlistIdentifier);

    // The playlist of a valid envelope.
    static pt::Result<PlaylistPtr> playlistFromEnvelope(const QJsonObject &envelope);

    // "/playlists/<id>" with the identifier percent-encoded as one path segment.
    static QString resourcePathForPlaylist(const QString &playlistIdentifier);
};
