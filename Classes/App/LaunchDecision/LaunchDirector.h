#pragma once

#include "App/LaunchDecision/Launch.h"
#include "Platform/Core/Promise.h"
#include "Services/Program/Program.h"

#include <optional>

// Decides the first route from local state only, so the answer is there at once; the program
// list is refreshed on every decision all the same. Holds no state: create one per decision.
class LaunchDirector
{
public:
    // Already fulfilled when returned; its continuations run on the main thread.
    pt::Promise<Launch> launch() const;

    // The storyboard of the first program's template; nothing for an empty list.
    static std::optional<QString> determineStoryboardNameForPrograms(const ProgramList &programs);
};
