#pragma once

#include "Services/API/PTBaseAPIModel.h"
#include "Services/Playlist/Playlist.h"
#include "Services/Playlist/Track.h"

#include <QList>
#include <QUrl>

// A track as the server sends it inside a playlist.
class TrackAPIModelV1 : public PTBaseAPIModel
{
    Q_GADGET
    Q_PROPERTY(QString identifier MEMBER identifier)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString artist MEMBER artist)
    Q_PROPERTY(quint64 timeInSeconds MEMBER timeInSeconds)
    Q_PROPERTY(quint64 bpm MEMBER bpm)
    Q_PROPERTY(quint64 playCount MEMBER playCount)
    Q_PROPERTY(quint64 likesCount MEMBER likesCount)
    Q_PROPERTY(QString genre MEMBER genre)
    Q_PROPERTY(QString category MEMBER category)
    Q_PROPERTY(QUrl audioURL MEMBER audioURL)
    Q_PROPERTY(quint64 bytes MEMBER bytes)

public:
    QString identifier; // the decimal text of a numeric "id"; empty without one
    QString title;
    QString artist;
    quint64 timeInSeconds = 0;
    quint64 bpm = 0;
    quint64 playCount = 0;
    quint64 likesCount = 0;
    QString genre;
    QString category;
    QUrl audioURL;
    quint64 bytes = 0;

    static QHash<QString, QString> JSONKeyPathsByPropertyKey();
    static std::optional<pt::JsonTransformer> JSONTransformerForKey(QByteArrayView key);

    // A new unsaved Track; nothing when the server gave no numeric "id".
    TrackPtr model() const;

    friend bool operator==(const TrackAPIModelV1 &, const TrackAPIModelV1 &) = default;
};

// The playlist of a class as the server sends it.
class PlaylistAPIModelV1 : public PTBaseAPIModel
{
    Q_GADGET
    Q_PROPERTY(QString identifier MEMBER identifier)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString mode MEMBER mode)
    Q_PROPERTY(QList<TrackAPIModelV1> tracks MEMBER tracks)

public:
    QString identifier; // the decimal text of a numeric "id"; empty without one
    QString name;
    QString mode;
    QList<TrackAPIModelV1> tracks;

    static QHash<QString, QString> JSONKeyPathsByPropertyKey();
    static std::optional<pt::JsonTransformer> JSONTransformerForKey(QByteArrayView key);

    // A new unsaved Playlist with its tracks in the server's order (tracks without an id are
    // left out); nothing when the server gave no numeric "id".
    PlaylistPtr model() const;

    friend bool operator==(const PlaylistAPIModelV1 &, const PlaylistAPIModelV1 &) = default;
};
