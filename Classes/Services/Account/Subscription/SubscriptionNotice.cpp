/*
 * Converts a notice's time property through MembershipDates when a row is written or read. It
 * hands identifier and type to the pt::Record conversions.
 */
#include "Services/Account/Subscription/SubscriptionNotice.h"

#include "Services/Account/Subscription/MembershipDates.h"

namespace {

const QStringList &dateProperties()
{
    // The same single date name as SubscriptionCheck, kept in this file's own anonymous namespace
    // so the two helpers do not clash.
    static const QStringList names = {QStringLiteral("time")};
    return names;
}

} // namespace

QVariant SubscriptionNotice::serializedDatabaseRepresentationOfValueForPropertyNamed(
    const QVariant &value, const QString &propertyName)
{
    if (auto stored = MembershipDates::storedValue(dateProperties(), propertyName, value))
        return *stored;
    return pt::Record::serializedDatabaseRepresentationOfValueForPropertyNamed(value, propertyName);
}

QVariant SubscriptionNotice::unserializedRepresentationOfDatabaseValueForPropertyNamed(
    const QVariant &storedValue, const QString &propertyName)
{
    if (auto date = MembershipDates::propertyValue(dateProperties(), propertyName, storedValue))
        return *date;
    return pt::Record::unserializedRepresentationOfDatabaseValueForPropertyNamed(storedValue,
                                                                                 propertyName);
}
