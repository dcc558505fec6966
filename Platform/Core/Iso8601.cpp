#include "Platform/Core/Iso8601.h"

#include <QTimeZone>

namespace pt::Iso8601 {

QString format(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return {};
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
    return parsed;
}

} // namespace pt::Iso8601
