/*
 * Copies every field of the server copy, the identifier included, onto this guide.
 */
#include "Templates/Essentials/Records/EssentialsGuide.h"

void EssentialsGuide::applyServerChanges(const EssentialsGuide &serverCopy)
{
    setIdentifier(serverCopy.identifier());
    setArtworkURL(serverCopy.artworkURL());
    setBody(serverCopy.body());
    setTitle(serverCopy.title());
    setVideoURL(serverCopy.videoURL());
}
