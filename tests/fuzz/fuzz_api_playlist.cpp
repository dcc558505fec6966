// A class's playlist with its tracks, read as the playlist call reads it.

#include "FuzzSupport.h"
#include "Services/Playlist/PlaylistAPI.h"

#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto json = fuzz::jsonObject(data, size);
    if (!json)
        return 0;
    if (const auto playlist = PlaylistAPI::playlistFromEnvelope(*json))
        PT_FUZZ_CHECK(playlist.value() != nullptr);
    return 0;
}
