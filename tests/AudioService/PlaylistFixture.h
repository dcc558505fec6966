#pragma once

#include "Services/Playlist/Playlist.h"

#include <QString>
#include <memory>

// A playlist of `count` tracks "Track 1".."Track n" by "Artist", each with its own audio URL.
inline PlaylistPtr makePlaylist(int count)
{
    auto playlist = std::make_shared<Playlist>();
    playlist->setIdentifier(QStringLiteral("p1"));
    TrackList tracks;
    for (int i = 1; i <= count; ++i) {
        auto track = std::make_shared<Track>();
        track->setIdentifier(QString::number(i));
        track->setTitle(QStringLiteral("Track %1").arg(i));
        track->setArtist(QStringLiteral("Artist"));
        track->setAudioURL(QUrl(QStringLiteral("https://media.example.com/music/%1.wav").arg(i)));
        tracks.append(track);
    }
    playlist->setTracks(tracks);
    return playlist;
}
