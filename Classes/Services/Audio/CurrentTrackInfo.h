#pragma once

#include "Services/Playlist/Track.h"

#include <QMetaType>

// The track that plays, where it stands and how far it has played: the object of the
// playing-info notification.
class CurrentTrackInfo
{
public:
    TrackPtr track;
    double amountPlayed = 0;
    quint64 trackIndex = 0; // 1-based position in the playlist
};

Q_DECLARE_METATYPE(CurrentTrackInfo)
