#include "Platform/Core/Iso8601.h"

#include <QTimeZone>

namespace pt::Iso8601 {

QString format(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return {};
    if (const int year = dateTime.toUTC().date().year(); year < 1 || year > 9999)
        return {}; // no four-digit year: parse() would refuse the text
    return dateTime.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::optional<QDateTime> parse(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() < 16 || trimmed.at(10) != QLatin1Char('T'))
        return std::nullopt;
    QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(trimmed, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    // Stored dates are written back in UTC with four-digit years; one whose UTC time falls
    // outside years 1 to 9999 could not be read again, so it is no date now either.
    const int utcYear = parsed.toUTC().date().year();
    if (utcYear < 1 || utcYear > 9999)
        return std::nullopt;
    return parsed;
}

} // namespace pt::Iso8601
