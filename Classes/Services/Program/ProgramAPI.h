#pragma once

#include "Platform/Core/Promise.h"
#include "Services/Program/Program.h"

// The brand's programs on the server. Create one for a call and drop it.
class ProgramAPI
{
public:
    // GET "/customers/programs": unsaved programs in the server's order, each with its
    // position as ordinal.
    pt::Promise<ProgramList> v1_fetchPrograms() const;
};
