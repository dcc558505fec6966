#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace pt::Iso8601 {

// "yyyy-MM-ddTHH:mm:ssZ" in UTC, to the second.
QString format(const QDateTime &dateTime);
// ISO 8601 text with a time part ("T"); fractions allowed. A zone designator ("Z", "+01:00")
// is honoured; text without one is read in local time. A date without time is no date.
std::optional<QDateTime> parse(const QString &text);

} // namespace pt::Iso8601
