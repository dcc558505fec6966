/*
 * Writes class summary rows with bare SQLite: the constructor prepares one nine-column insert on
 * the given connection, each insert() rebinds and runs it, and the destructor finalizes it.
 */
#include "bench/Support/BareSummaryTable.h"

#include <sqlite3.h>

namespace pt::bench {

const char *const kSummaryTableSql =
    "CREATE TABLE EssentialsClassSummary (identifier TEXT PRIMARY KEY, title TEXT NOT NULL, "
    "releaseDate TEXT NOT NULL, artworkURL TEXT, programIdentifier TEXT NOT NULL, createdAt TEXT "
    "NOT NULL, updatedAt TEXT NOT NULL, serverCreatedAt TEXT NOT NULL, serverUpdatedAt TEXT NOT "
    "NULL)";

BareSummaryInsert::BareSummaryInsert(sqlite3 *db)
{
    // A failed prepare leaves m_statement null, and insert() then answers false for every row.
    sqlite3_prepare_v2(db,
                       "INSERT INTO EssentialsClassSummary (identifier, title, releaseDate, "
                       "artworkURL, programIdentifier, createdAt, updatedAt, serverCreatedAt, "
                       "serverUpdatedAt) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &m_statement, nullptr);
}

BareSummaryInsert::~BareSummaryInsert()
{
    sqlite3_finalize(m_statement);
}

bool BareSummaryInsert::insert(const SummaryRowTexts &row)
{
    if (!m_statement)
        return false;
    // Reset before binding so the statement from the previous row can run again; every column is
    // bound again, so no value from the previous row carries over.
    sqlite3_reset(m_statement);
    for (int i = 0; i < int(row.size()); ++i)
        sqlite3_bind_text(m_statement, i + 1, row[i].constData(), int(row[i].size()),
                          SQLITE_TRANSIENT);
    return sqlite3_step(m_statement) == SQLITE_DONE;
}

} // namespace pt::bench
