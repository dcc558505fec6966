/*
 * Declares the stored record for one playlist entry, linking a playlist identifier to a track
 * identifier at a position, with each field exposed as a property.
 */
#pragma once

#include "Services/Storage/PTBaseRecord.h"

#include <memory>

// One entry of a playlist: which track plays at which 0-based position.
class PlaylistTrack : public PTBaseRecord
{
    // The Q_PROPERTY list names what the record is stored with; the primary key pk is separate
    // from the readable identifier().
    Q_GADGET
    PT_RECORD(PlaylistTrack)
    Q_PROPERTY(QString pk READ pk WRITE setPk)
    Q_PROPERTY(QString playlistIdentifier READ playlistIdentifier WRITE setPlaylistIdentifier)
    Q_PROPERTY(QString trackIdentifier READ trackIdentifier WRITE setTrackIdentifier)
    Q_PROPERTY(quint64 position READ position WRITE setPosition)

public:
    // A new entry with a fresh key of its own.
    static std::shared_ptr<PlaylistTrack> create(const QString &playlistIdentifier,
                                                 const QString &trackIdentifier, quint64 position);

    // Accessors go through the base record's get and set rather than touching the fields directly.
    QString pk() const { return get(m_pk); }
    void setPk(const QString &value) { set(m_pk, value); }
    QString playlistIdentifier() const { return get(m_playlistIdentifier); }
    void setPlaylistIdentifier(const QString &value) { set(m_playlistIdentifier, value); }
    QString trackIdentifier() const { return get(m_trackIdentifier); }
    void setTrackIdentifier(const QString &value) { set(m_trackIdentifier, value); }
    quint64 position() const { return get(m_position); }
    void setPosition(quint64 value) { set(m_position, value); }

    // "playlist_track@position", for example "12_34@0".
    QString identifier() const;

private:
    QString m_pk;
    QString m_playlistIdentifier;
    QString m_trackIdentifier;
    // Starts at 0, the first slot; savePlaylist writes the track's list index here.
    quint64 m_position = 0;
};

using PlaylistTrackPtr = std::shared_ptr<PlaylistTrack>;
using PlaylistTrackList = QList<PlaylistTrackPtr>;
