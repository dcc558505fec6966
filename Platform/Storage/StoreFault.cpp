/*
 * Classifies errors of the sqlite domain by primary code, as isDeviceStorageFault does, but also
 * counts SQLITE_BUSY and SQLITE_LOCKED, so a held lock counts as a store fault and not as a
 * refused row.
 */
#include "Platform/Storage/StoreFault.h"

#include <sqlite3.h>

namespace pt {

bool isStoreFault(const Error &error)
{
    if (error.domain != QLatin1String("sqlite"))
        return false;
    switch (error.code & 0xff) { // the primary code of an extended one
    case SQLITE_READONLY:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_NOLFS:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return true;
    default:
        return false;
    }
}

} // namespace pt
