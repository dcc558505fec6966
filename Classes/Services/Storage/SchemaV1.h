#pragma once

#include <QStringList>

namespace SchemaV1 {

// The statements that create schema version 1, in the order they run: each table followed by
// its indexes. Names are as stored, "account_customerIdentifer" included, because existing
// databases carry them.
const QStringList &statements();

// Indexes added after version 1, for queries that would otherwise scan a table (the summary
// sync reads the latest update time once per page). Each is IF NOT EXISTS and runs on every
// open: a file that lacks one gets it, one that has it is left alone. An index changes no row
// and no user version, so builds that do not know it open the file as before.
const QStringList &addedIndexes();

} // namespace SchemaV1
