#pragma once

#include <QByteArray>
#include <array>

struct sqlite3;
struct sqlite3_stmt;

namespace pt::bench {

// The class summary table as the record layer stores it, for floors that write it with bare
// SQLite.
extern const char *const kSummaryTableSql;

// One summary row as stored text, in the table's column order: identifier, title, releaseDate,
// artworkURL, programIdentifier, createdAt, updatedAt, serverCreatedAt, serverUpdatedAt.
using SummaryRowTexts = std::array<QByteArray, 9>;

// The prepared insert of one summary row, finalized with the object.
class BareSummaryInsert
{
public:
    explicit BareSummaryInsert(sqlite3 *db);
    ~BareSummaryInsert();
    BareSummaryInsert(const BareSummaryInsert &) = delete;
    BareSummaryInsert &operator=(const BareSummaryInsert &) = delete;

    bool insert(const SummaryRowTexts &row);

private:
    sqlite3_stmt *m_statement = nullptr;
};

} // namespace pt::bench
