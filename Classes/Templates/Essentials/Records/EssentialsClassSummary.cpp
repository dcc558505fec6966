/*
 * Implements the list entry's record hooks: it shares the class detail's date fields and copies
 * the server-owned fields from a fresh server copy.
 */
#include "Templates/Essentials/Records/EssentialsClassSummary.h"

#include "Templates/Essentials/Records/EssentialsDateFields.h"

void EssentialsClassSummary::setupDateFields()
{
    auto lock = fieldLock();
    // Filled only on the first call for each record.
    if (_dateFields.isEmpty())
        _dateFields = essentialsClassDateFields();
}

void EssentialsClassSummary::applyServerChanges(const EssentialsClassSummary &serverCopy)
{
    setTitle(serverCopy.title());
    setReleaseDate(serverCopy.releaseDate());
    setArtworkURL(serverCopy.artworkURL());
    setProgramIdentifier(serverCopy.programIdentifier());
    setServerCreatedAt(serverCopy.serverCreatedAt());
    setServerUpdatedAt(serverCopy.serverUpdatedAt());
}
