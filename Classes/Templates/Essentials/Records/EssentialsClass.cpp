#include "Templates/Essentials/Records/EssentialsClass.h"

#include "Templates/Essentials/Records/EssentialsDateFields.h"

void EssentialsClass::setupDateFields()
{
    auto lock = fieldLock();
    if (_dateFields.isEmpty())
        _dateFields = essentialsClassDateFields();
}

void EssentialsClass::applyServerChanges(const EssentialsClass &serverCopy)
{
    setIdentifier(serverCopy.identifier());
    setComplete(serverCopy.complete());
    setTitle(serverCopy.title());
    setStatus(serverCopy.status());
    setReleaseDate(serverCopy.releaseDate());
    setProgramIdentifier(serverCopy.programIdentifier());
    setPlaylistIdentifier(serverCopy.playlistIdentifier());
    setPlaylistMode(serverCopy.playlistMode());
    setTotalTimeSeconds(serverCopy.totalTimeSeconds());
    setArtworkURL(serverCopy.artworkURL());
    setServerCreatedAt(serverCopy.serverCreatedAt());
    setServerUpdatedAt(serverCopy.serverUpdatedAt());
    setGuide(serverCopy.guide());
    setRoutines(serverCopy.routines());
}
