#pragma once

#include "Platform/Core/Promise.h"
#include "Services/Program/Program.h"

#include <QString>
#include <optional>

// Where the welcome screen goes at start-up: the decision LaunchDirector makes from what is
// stored, built anew for every decision.
struct Launch
{
    // No stored account holds a token: the member signs in first.
    bool requiresLogin = false;
    // A signed-in member whose membership refresh is still under way.
    bool subscriptionCheckPending = false;
    // The storyboard of the first program's template; only for a signed-in member, and only
    // when a program is stored and its template has a storyboard.
    std::optional<QString> storyboardName;
    // No program is stored yet: wait for programsPromise, the sync this decision started.
    bool requiresPrograms = false;
    std::optional<pt::Promise<ProgramList>> programsPromise;
    // A password-reset link was opened: show the set-password screen with its token.
    bool updatePassword = false;
    std::optional<QString> updatePasswordToken;
};
