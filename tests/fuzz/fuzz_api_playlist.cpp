// A class's playlist with its tracks, read as the playlist call reads it; its model survives a
// round trip through JSON.

#include "FuzzSupport.h"
#include "Services/API/APICallV1.h"
#include "Services/Playlist/PlaylistAPI.h"
#include "Services/Playlist/PlaylistAPIModels.h"

#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto json = fuzz::jsonObject(data, size);
    if (!json)
        return 0;
    if (const auto playlist = PlaylistAPI::playlistFromEnvelope(*json))
        PT_FUZZ_CHECK(playlist.value() != nullptr);
    if (const auto model =
            APICallV1::mapObject<PlaylistAPIModelV1>(*json, QStringLiteral("response")))
        fuzz::checkRoundTrip(model.value());
    return 0;
}
