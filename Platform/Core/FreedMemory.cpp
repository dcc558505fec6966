#include "Platform/Core/FreedMemory.h"

#include "Platform/Core/Dispatch.h"

#include <atomic>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace pt::FreedMemory {

namespace {
// A trim is queued and has not started yet; set by any requesting thread, cleared by the trim.
std::atomic<bool> g_queued{false};
} // namespace

void returnToSystem()
{
    if (g_queued.exchange(true))
        return;
    Dispatch::global([] {
        g_queued = false; // what is freed from now on needs a trim of its own
        returnToSystemNow();
    });
}

bool returnToSystemNow()
{
#ifdef __GLIBC__
    return malloc_trim(0) == 1;
#else
    return false;
#endif
}

} // namespace pt::FreedMemory
