#pragma once

struct sqlite3;

namespace pt::bench {

// Gives the connection the record layer's page cache, so that both sides read and write alike.
void useRecordLayerPageCache(sqlite3 *db);

// Creates the application's tables and indexes, those added since version 1 included, in the
// empty file `db` has open, and gives the connection the record layer's page cache: a floor
// stores into what the engine stores into.
void createApplicationSchema(sqlite3 *db);

} // namespace pt::bench
