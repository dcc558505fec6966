/*
 * Keeps one process-wide map from SQLite connection to damage handler. report() drops failures
 * that are not corruption or not-a-database codes, then calls that connection's handler, if any,
 * on the caller's thread.
 */
#include "Platform/Storage/DamageWatch.h"

#include <mutex>
#include <sqlite3.h>
#include <unordered_map>

namespace pt::DamageWatch {

namespace {

struct Watches
{
    std::mutex mutex; // guards handlers: watched and unwatched by openers, read by any thread
                      // whose statement failed
    std::unordered_map<sqlite3 *, std::function<void(const Error &)>> handlers;
};

Watches &watches()
{
    static Watches instance;
    return instance;
}

} // namespace

bool isDamage(int code)
{
    // Extended result codes keep the primary code in the low byte, so an extended corruption code
    // reduces to SQLITE_CORRUPT here.
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

void watch(sqlite3 *handle, std::function<void(const Error &)> handler)
{
    Watches &all = watches();
    std::lock_guard lock(all.mutex);
    all.handlers[handle] = std::move(handler);
}

void unwatch(sqlite3 *handle)
{
    Watches &all = watches();
    std::lock_guard lock(all.mutex);
    all.handlers.erase(handle);
}

void report(sqlite3 *handle, const Error &error)
{
    if (!handle || !isDamage(error.code))
        return;
    std::function<void(const Error &)> handler;
    {
        Watches &all = watches();
        std::lock_guard lock(all.mutex);
        const auto it = all.handlers.find(handle);
        if (it == all.handlers.end())
            return;
        // The handler is copied out and called after the lock is released, so a handler may watch
        // or unwatch without deadlocking.
        handler = it->second;
    }
    handler(error);
}

} // namespace pt::DamageWatch
