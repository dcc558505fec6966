/*
 * Fetches one playlist by id and maps the envelope's "response" object into an unsaved Playlist
 * record, tracks included.
 */
#include "Services/Playlist/PlaylistAPI.h"

#include "Services/API/APICallV1.h"
#include "Services/API/APIHelper.h"
#include "Services/Playlist/PlaylistAPIModels.h"

pt::Promise<PlaylistPtr> PlaylistAPI::v1_fetchPlaylist(const QString &playlistIdentifier)
{
    // playlistFromEnvelope is the mapper applied to the envelope that is received.
    return APICallV1::send<PlaylistPtr>(APICallV1::get(resourcePathForPlaylist(playlistIdentifier)),
                                        APICallV1::Settle::dropErrors(), &playlistFromEnvelope);
}

pt::Result<PlaylistPtr> PlaylistAPI::playlistFromEnvelope(const QJsonObject &envelope)
{
    auto model = APICallV1::mapObject<PlaylistAPIModelV1>(envelope, QStringLiteral("response"));
    // A mapping failure is passed on as the result's error.
    if (!model)
        return model.error();
    PlaylistPtr playlist = model.value().model();
    // model() returns null when "id" did not map to a number, which is turned into a
    // WrongValueType error.
    if (!playlist) {
        return pt::JsonMapping::makeError(pt::JsonMapping::WrongValueType,
                                          QStringLiteral("a playlist needs a numeric id"));
    }
    return playlist;
}

QString PlaylistAPI::resourcePathForPlaylist(const QString &playlistIdentifier)
{
    return QStringLiteral("/playlists/%1").arg(APIHelper::pathSegment(playlistIdentifier));
}
