/*
 * Holds the process's single now-playing record; each set, even an unchanged one, emits
 * nowPlayingInfoChanged.
 */
#include "Platform/Media/NowPlayingInfo.h"

namespace pt {

NowPlayingInfoCenter &NowPlayingInfoCenter::defaultCenter()
{
    static NowPlayingInfoCenter center;
    return center;
}

void NowPlayingInfoCenter::setNowPlayingInfo(std::optional<NowPlayingInfo> info)
{
    m_info = std::move(info);
    Q_EMIT nowPlayingInfoChanged();
}

} // namespace pt
