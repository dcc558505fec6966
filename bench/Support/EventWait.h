#pragma once

#include <functional>

namespace pt::bench {

// Runs the event loop until done() holds, looking each time the loop has nothing left to do
// and is about to block: a wait that sleeps, never a spin that would take a core from the
// threads being measured. Answers done() at the end (false after the time-out).
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 600000);

} // namespace pt::bench
