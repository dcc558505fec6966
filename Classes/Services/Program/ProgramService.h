#pragma once

#include "Platform/Core/Promise.h"
#include "Services/Program/Program.h"

#include <QString>

// The stored programs and their refresh from the server. Holds no state: create one per use.
class ProgramService
{
public:
    // Every stored program, first to last as the server listed them.
    ProgramList programs() const;
    ProgramPtr firstProgram() const;
    // The stored program; for an identifier that is not stored, an unsaved program carrying
    // only the identifier (nothing is written).
    ProgramPtr programWithIdentifier(const QString &identifier) const;

    // Fetches the server's list and makes the table mirror it (merged in place, positions
    // renumbered, programs it no longer names deleted). Fulfils with the server's copies in
    // its order; rejects with nothing when the list could not be fetched, leaving the table.
    pt::Promise<ProgramList> syncPrograms() const;

    // The table update of a sync, for a list already fetched.
    void applyServerPrograms(const ProgramList &serverPrograms) const;
};
