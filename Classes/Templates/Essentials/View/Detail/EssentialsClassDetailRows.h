#pragma once

#include "Platform/UI/RowDataModel.h"
#include "Services/Playlist/Playlist.h"
#include "Templates/Essentials/Records/EssentialsClass.h"
#include "Templates/Essentials/Records/EssentialsClassSummary.h"

#include <QList>
#include <QUrl>

// The rows of the class detail screen, built from what is stored: the header, one row per
// routine and the guide row, the last of them marked. Each row's identifier is its model's
// hash, so a change of anything the hash covers replaces the row.
namespace EssentialsClassDetailRows {

// What the playlist's downloads say about the class's music.
struct PlaylistState
{
    PlaylistPtr playlist;      // nothing when not stored
    bool syncRequired = false; // a track file is missing
    bool syncing = false;      // a download of the playlist is under way
};

QList<pt::RowItem> rowsForClass(const EssentialsClass &detail, const PlaylistState &playlist,
                                bool loading);
// The header alone, from the summary; with no summary (deleted meanwhile) a header that names
// only the class.
QList<pt::RowItem> rowsForSummary(const EssentialsClassSummaryPtr &summary,
                                  const QString &classIdentifier, bool loading);

// The playlist is stored, not "NONE", has tracks, and an "INTEGRATED" one pairs exactly one
// track with each routine.
bool hasPlaylistForClass(const EssentialsClass &detail, const PlaylistPtr &playlist);
bool hasVideoForClass(const EssentialsClass &detail);
// The routines' video URLs in routine order.
QList<QUrl> videosForClass(const EssentialsClass &detail);

} // namespace EssentialsClassDetailRows
