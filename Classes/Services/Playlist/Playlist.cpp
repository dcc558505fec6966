#include "Services/Playlist/Playlist.h"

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
