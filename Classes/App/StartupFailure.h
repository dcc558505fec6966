#pragma once

#include <QString>
#include <functional>
#include <optional>

// What the member sees when start-up had to stop (the database cannot be opened): the window
// with a message saying why, and nothing else. The process then ends with a non-zero status.
namespace StartupFailure {

constexpr int ExitCode = 1;

struct Options
{
    std::optional<double> exitAfterSeconds; // closes the message by itself (headless runs)
    std::function<void()> beforeExit;       // the last thing before the event loop ends
};

// Shows the message over the key window and runs the event loop until it is dismissed, the
// window is closed or the process is asked to terminate; answers ExitCode.
int show(const QString &reason, const Options &options);

} // namespace StartupFailure
