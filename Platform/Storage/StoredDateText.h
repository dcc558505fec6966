#pragma once

#include <QDateTime>
#include <QString>

namespace pt::StoredDateText {

// The text a date column holds where dates are stored as text: ISO-8601 in UTC with whole
// seconds ("2015-03-01T12:34:56Z"), which keeps text order equal to time order in SQL. The date
// must be valid. Valid until the next call on this thread: callers copy it once, into the stored
// value.
const QString &of(const QDateTime &date);

} // namespace pt::StoredDateText
