/*
 * Builds new playlist entries with a freshly generated primary key, and formats an entry's
 * readable identifier from its three fields.
 */
#include "Services/Playlist/PlaylistTrack.h"

#include "Platform/Storage/RecordStore.h"

std::shared_ptr<PlaylistTrack> PlaylistTrack::create(const QString &playlistIdentifier,
                                                     const QString &trackIdentifier,
                                                     quint64 position)
{
    auto entry = pt::RecordStore::make<PlaylistTrack>();
    // The key comes from the store, so it does not depend on the playlist, track or position.
    entry->setPk(pt::RecordStore::newPrimaryKey());
    entry->setPlaylistIdentifier(playlistIdentifier);
    entry->setTrackIdentifier(trackIdentifier);
    entry->setPosition(position);
    return entry;
}

QString PlaylistTrack::identifier() const
{
    // Holds the record's field lock while reading the three fields directly, so they are read
    // together.
    auto lock = fieldLock();
    return QStringLiteral("%1_%2@%3").arg(m_playlistIdentifier, m_trackIdentifier).arg(m_position);
}
