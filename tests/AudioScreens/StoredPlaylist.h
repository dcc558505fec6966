#pragma once

#include "Platform/Storage/RecordNotifications.h"
#include "Platform/Storage/RecordStore.h"
#include "Services/Playlist/PlaylistService.h"

#include <QList>
#include <QPair>

namespace pt::test {

// Stores an "OPEN" playlist with one track per (title, seconds), the tracks "t1", "t2", ...
// with the audio URLs ".../music/1.<extension>", ..., as the class detail sync stores a
// playlist: in one transaction inside a notice batch. Answers it as the repository reads it.
inline PlaylistPtr storeOpenPlaylist(const QString &identifier,
                                     const QList<QPair<QString, quint64>> &tracks,
                                     const QUrl &artwork = {},
                                     const QString &extension = QStringLiteral("mp3"))
{
    auto playlist = RecordStore::make<Playlist>();
    playlist->setIdentifier(identifier);
    playlist->setTitle(QStringLiteral("Open mix"));
    playlist->setMode(Playlist::modeOpen);
    playlist->setArtworkURL(artwork);
    TrackList records;
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        auto track = RecordStore::make<Track>();
        track->setIdentifier(QStringLiteral("t%1").arg(i + 1));
        track->setTitle(tracks.at(i).first);
        track->setDurationSeconds(tracks.at(i).second);
        track->setAudioURL(
            QUrl(QStringLiteral("https://media.example.com/music/%1.%2").arg(i + 1).arg(extension)));
        records.append(track);
    }
    playlist->setTracks(records);
    bool saved = false;
    RecordNotificationBatch batch;
    RecordStore::inDatabase([&](Database &db) {
        db.beginTransaction();
        saved = PlaylistService::shared().savePlaylist(playlist);
        saved ? db.commit() : db.rollback();
    });
    return saved ? PlaylistService::shared().playlistWithIdentifier(identifier) : PlaylistPtr();
}

} // namespace pt::test
