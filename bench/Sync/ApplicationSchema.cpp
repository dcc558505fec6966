/*
 * Gives a connection the page cache the application's records use, and fills an empty file with
 * the application's schema in one transaction, marking it version 1.
 */
#include "bench/Sync/ApplicationSchema.h"

#include "Services/Storage/SchemaV1.h"

#include <sqlite3.h>

namespace pt::bench {

void useRecordLayerPageCache(sqlite3 *db)
{
    // A negative cache size counts kibibytes: 16,384 KiB, or 16 MiB, of pages.
    sqlite3_exec(db, "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr);
}

void createApplicationSchema(sqlite3 *db)
{
    useRecordLayerPageCache(db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const QString &statement : SchemaV1::statements() + SchemaV1::addedIndexes())
        sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA user_version = 1", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

} // namespace pt::bench
