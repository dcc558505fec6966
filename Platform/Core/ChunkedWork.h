#pragma once

#include <QtGlobal>
#include <functional>

namespace pt {

// Runs work(begin, end) over [0, count) in chunks of `chunkSize` items, on the calling thread and
// the global queue's threads at once; returns when every chunk has run. The caller takes chunks
// as well and then waits only for chunks a worker has already started, so a busy pool never
// holds it up. Chunks run in no particular order; `work` must be safe to run on any thread, and
// must not wait for the caller's thread.
void runInChunks(qsizetype count, qsizetype chunkSize,
                 const std::function<void(qsizetype begin, qsizetype end)> &work);

} // namespace pt
