#pragma once

#include <QStringList>

namespace SchemaV1 {

// The statements that create schema version 1, in the order they run: each table followed by
// its indexes. Names are as stored, "account_customerIdentifer" included, because existing
// databases carry them.
const QStringList &statements();

} // namespace SchemaV1
