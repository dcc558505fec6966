/*
 * Implements the class detail's record hooks. The restorer snapshots the in-memory routines and
 * guide so they can be put back later. The date-field list is the one shared with the class
 * summary. The server merge copies every field, children included, from a server copy.
 */
#include "Templates/Essentials/Records/EssentialsClass.h"

#include "Templates/Essentials/Records/EssentialsDateFields.h"

std::function<void()> EssentialsClass::memoryOnlyStateRestorer()
{
    // The snapshot is taken under the field lock, so the captured routines and guide belong to the
    // same moment.
    auto lock = fieldLock();
    // The record layer holds the record for as long as it keeps the block.
    return [this, routines = m_routines, guide = m_guide] {
        auto lock = fieldLock();
        m_routines = routines;
        m_guide = guide;
    };
}

void EssentialsClass::setupDateFields()
{
    auto lock = fieldLock();
    // Set only on the first call; later calls keep the list already held.
    if (_dateFields.isEmpty())
        _dateFields = essentialsClassDateFields();
}

void EssentialsClass::applyServerChanges(const EssentialsClass &serverCopy)
{
    // Goes through the setters for all fourteen fields, the identifier included; the routines and
    // guide are replaced wholesale by the server copy's, not merged.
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
