/*
 * Classifies an error of the sqlite domain as a device fault by its primary result code (full,
 * I/O, read-only, cannot open, permission, memory, corrupt, not a database, large files).
 */
#include "Platform/Storage/StorageFault.h"

#include <sqlite3.h>

namespace pt {

bool isDeviceStorageFault(const Error &error)
{
    if (error.domain != QLatin1String("sqlite"))
        return false;
    switch (error.code & 0xff) { // the primary code of an extended one
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_NOMEM:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_NOLFS:
        return true;
    default:
        return false;
    }
}

} // namespace pt
