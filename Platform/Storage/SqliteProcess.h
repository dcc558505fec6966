#pragma once

#include <sqlite3.h>

namespace pt {

// Process-wide SQLite settings, applied once before the first connection opens: every opener
// calls this first (the record layer, the task queue, benchmarks with connections of their own).
// Memory statistics are off: nothing reads them, and keeping them takes a global mutex around
// every allocation SQLite makes, thousands per saved class tree.
inline void configureSqliteProcess()
{
    // A static's initialisation runs once and other callers wait for it, so no connection
    // opens on another thread while the settings are applied. Once SQLite is initialised
    // (someone opened a connection without calling this) the setting is refused and the
    // statistics stay on: slower, never wrong.
    [[maybe_unused]] static const bool configured = [] {
        const bool applied = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
        sqlite3_initialize();
        return applied;
    }();
}

} // namespace pt
