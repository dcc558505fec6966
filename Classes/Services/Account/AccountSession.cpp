#include "Services/Account/AccountSession.h"

#include <atomic>

namespace AccountSession {

namespace {

// The count of changes so far; bumped and read on the main thread (sign-in, sign-out and the
// answers' continuations), atomic so that a mark taken elsewhere still reads it whole.
std::atomic<Mark> g_serial{0};

} // namespace

Mark mark()
{
    return g_serial.load();
}

bool isCurrent(Mark mark)
{
    return g_serial.load() == mark;
}

void changed()
{
    ++g_serial;
}

} // namespace AccountSession
