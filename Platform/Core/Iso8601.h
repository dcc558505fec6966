#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace pt::Iso8601 {

// "yyyy-MM-ddTHH:mm:ssZ" in UTC, to the second; empty for an invalid date and for one whose
// UTC year has no four digits.
QString format(const QDateTime &dateTime);
// ISO 8601 text with a time part ("T"); fractions allowed. A zone designator ("Z", "+01:00")
// is honoured; text without one is read in local time. A date without time is no date, and so
// is one whose UTC time lies outside years 1 to 9999 (format() could not write it back).
std::optional<QDateTime> parse(const QString &text);

} // namespace pt::Iso8601
