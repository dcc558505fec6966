#pragma once

#include <QString>
#include <functional>
#include <optional>

// What the member sees when the database cannot be used (it cannot be opened, or a statement
// found it damaged later): the window with a message saying why, and nothing else. The process
// then ends with a non-zero status.
namespace StartupFailure {

constexpr int ExitCode = 1;

struct Options
{
    std::optional<double> exitAfterSeconds; // closes the message by itself (headless runs)
    std::function<void()> beforeExit;       // the last thing before the event loop ends
};

// Shows the message over the key window; once it is dismissed, the window is closed or the
// process is asked to terminate, runs beforeExit and ends the event loop with ExitCode.
void present(const QString &reason, const Options &options);
// present(), then runs the event loop until it ends; answers ExitCode.
int show(const QString &reason, const Options &options);

} // namespace StartupFailure
