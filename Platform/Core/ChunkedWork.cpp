#include "Platform/Core/ChunkedWork.h"

#include "Platform/Core/Dispatch.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace pt {

namespace {

struct Chunks
{
    std::function<void(qsizetype, qsizetype)> work;
    qsizetype count = 0;
    qsizetype chunkSize = 1;
    qsizetype chunks = 0;
    std::atomic<qsizetype> next{0}; // the next chunk to take; any thread
    std::mutex mutex;               // guards finished; any thread
    std::condition_variable allFinished;
    qsizetype finished = 0;

    // Runs the next chunk, if any is left.
    bool runNext()
    {
        const qsizetype chunk = next.fetch_add(1);
        if (chunk >= chunks)
            return false;
        const qsizetype begin = chunk * chunkSize;
        work(begin, std::min(count, begin + chunkSize));
        std::lock_guard lock(mutex);
        if (++finished == chunks)
            allFinished.notify_all();
        return true;
    }
};

} // namespace

void runInChunks(qsizetype count, qsizetype chunkSize,
                 const std::function<void(qsizetype, qsizetype)> &work)
{
    if (count <= 0)
        return;
    chunkSize = std::max<qsizetype>(1, chunkSize);
    const qsizetype chunks = (count + chunkSize - 1) / chunkSize;
    if (chunks == 1) {
        work(0, count);
        return;
    }
    // A worker that starts after the caller took the last chunk finds none and touches nothing
    // of the caller's: the state it holds outlives the call.
    auto state = std::make_shared<Chunks>();
    state->work = work;
    state->count = count;
    state->chunkSize = chunkSize;
    state->chunks = chunks;
    const qsizetype helpers =
        std::min<qsizetype>(chunks - 1, std::max(1, QThread::idealThreadCount() - 1));
    for (qsizetype i = 0; i < helpers; ++i) {
        Dispatch::global([state] {
            while (state->runNext()) {
            }
        });
    }
    while (state->runNext()) {
    }
    std::unique_lock lock(state->mutex);
    state->allFinished.wait(lock, [&] { return state->finished == state->chunks; });
}

} // namespace pt
