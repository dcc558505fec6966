#pragma once

#include "Platform/Media/RemoteCommand.h"

#include <QObject>
#include <QString>
#include <optional>

namespace pt {

// What the desktop shows for the music that plays (MPRIS metadata, media overlays).
struct NowPlayingInfo
{
    QString title;  // empty: the track has none
    QString artist; // empty: the track has none
    quint64 albumTrackNumber = 0;
    double playbackDurationSeconds = 0;
    double elapsedPlaybackTimeSeconds = 0;

    bool operator==(const NowPlayingInfo &) const = default;
};

// Where the player stands in what it plays: the item it is on, whether that item plays, is
// paused, stopped or failed (nothing before anything was chosen), and whether items come
// before and after it.
struct PlayerQueueState
{
    std::optional<NowPlayingInfo> currentItem;
    bool hasPrevious = false;
    bool hasNext = false;

    bool operator==(const PlayerQueueState &) const = default;
};

// The process's one now-playing record; nothing means nothing plays.
class NowPlayingInfoCenter : public QObject
{
    Q_OBJECT

public:
    static NowPlayingInfoCenter &defaultCenter();

    void setNowPlayingInfo(std::optional<NowPlayingInfo> info);
    const std::optional<NowPlayingInfo> &nowPlayingInfo() const { return m_info; }

Q_SIGNALS:
    void nowPlayingInfoChanged();

private:
    std::optional<NowPlayingInfo> m_info;
};

} // namespace pt
