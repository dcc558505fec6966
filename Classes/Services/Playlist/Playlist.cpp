#include "Services/Playlist/Playlist.h"

std::function<void()> Playlist::memoryOnlyStateRestorer()
{
    auto lock = fieldLock();
    // The record layer holds the record for as long as it keeps the block.
    return [this, tracks = m_tracks] {
        auto lock = fieldLock();
        m_tracks = tracks;
    };
}

void Playlist::apply(const Playlist &serverCopy)
{
    if (&serverCopy == this)
        return;
    setIdentifier(serverCopy.identifier());
    setTitle(serverCopy.title());
    setMode(serverCopy.mode());
    const QUrl artwork = serverCopy.artworkURL();
    if (!artwork.isEmpty())
        setArtworkURL(artwork);
}
