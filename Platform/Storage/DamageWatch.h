#pragma once

#include "Platform/Core/Error.h"

#include <functional>

struct sqlite3;

namespace pt::DamageWatch {

// Whether an SQLite result code (primary or extended) says the file itself is damaged or is no
// database: SQLITE_CORRUPT and its kinds, SQLITE_NOTADB.
bool isDamage(int code);

// Tells `handler`, on the thread that ran the statement, of every failure of a statement on the
// connection that says the file is damaged. One handler per connection; watching again
// replaces it.
void watch(sqlite3 *handle, std::function<void(const Error &error)> handler);
void unwatch(sqlite3 *handle);

// Called where a statement on the connection failed; nothing happens unless `error.code` is
// damage and the connection is watched.
void report(sqlite3 *handle, const Error &error);

} // namespace pt::DamageWatch
