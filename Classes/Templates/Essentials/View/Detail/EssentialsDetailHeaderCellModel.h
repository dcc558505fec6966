#pragma once

#include <QMetaType>
#include <QString>
#include <QUrl>

// The class detail header row: artwork, title and duration, the header buttons that take part
// and what the Sync area shows.
struct EssentialsDetailHeaderCellModel
{
    QString identifier;
    QString title;
    QString duration; // empty for a summary
    QUrl artworkURL;
    bool showShare = false;
    bool showPlaylist = false;
    bool showWatch = false;
    bool showSync = false;
    bool showPlay = false;
    bool loading = false;
    bool lastItem = false;
    bool syncing = false;
    // Only the caption of the Playlist header button ("Playlist" or "Play"); it takes no part
    // in equality or the hash, so a mode change alone does not replace the row.
    bool playlistIsOpen = false;

    // Hash of identifier, then * 31 + title, duration, artwork and the flag text "%d" x 8
    // (share, playlist, watch, sync, play, loading, last, syncing).
    quint64 hash() const;
    QString flagText() const;

    friend bool operator==(const EssentialsDetailHeaderCellModel &a,
                           const EssentialsDetailHeaderCellModel &b);
};

Q_DECLARE_METATYPE(EssentialsDetailHeaderCellModel)
