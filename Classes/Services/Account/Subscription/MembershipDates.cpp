/*
 * Converts the listed date properties of membership records between QDateTime and stored text
 * through PTBaseRecord's converters. An unlisted property gives nothing, so the caller uses the
 * record layer's own conversion.
 */
#include "Services/Account/Subscription/MembershipDates.h"

#include "Services/Storage/PTBaseRecord.h"

namespace MembershipDates {

std::optional<QVariant> storedValue(const QStringList &dateProperties, const QString &property,
                                    const QVariant &value)
{
    if (!dateProperties.contains(property))
        return std::nullopt;
    return PTBaseRecord::dateTextForValue(value);
}

std::optional<QVariant> propertyValue(const QStringList &dateProperties, const QString &property,
                                      const QVariant &stored)
{
    if (!dateProperties.contains(property))
        return std::nullopt;
    // Missing or empty text gives a null QDateTime, not nothing, so the caller does not fall back
    // to the default conversion.
    if (!stored.isValid() || stored.toString().isEmpty())
        return QVariant(QDateTime());
    return PTBaseRecord::dateForText(stored);
}

QDateTime now()
{
    // Whole seconds in UTC: a current time of 12:00:00.750 becomes 12:00:00, which equals the
    // stored text when read back.
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
}

} // namespace MembershipDates
