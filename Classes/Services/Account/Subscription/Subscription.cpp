/*
 * Gives the Subscription record its insert stamp and its date conversions. The three date
 * properties named in dateProperties go to and from stored values through MembershipDates. Every
 * other property falls back to the pt::Record conversions.
 */
#include "Services/Account/Subscription/Subscription.h"

#include "Services/Account/Subscription/MembershipDates.h"

namespace {

// Built once, on the first call; the entries are the Q_PROPERTY names of the record's QDateTime
// properties.
const QStringList &dateProperties()
{
    static const QStringList names = {QStringLiteral("expiry"), QStringLiteral("serverTime"),
                                      QStringLiteral("createdAt")};
    return names;
}

} // namespace

bool Subscription::shouldInsert()
{
    // createdAt is stamped here rather than by the API model, so a fetched membership has no
    // creation time until it is inserted.
    setCreatedAt(MembershipDates::now());
    return true;
}

QVariant
Subscription::serializedDatabaseRepresentationOfValueForPropertyNamed(const QVariant &value,
                                                                      const QString &propertyName)
{
    if (auto stored = MembershipDates::storedValue(dateProperties(), propertyName, value))
        return *stored;
    return pt::Record::serializedDatabaseRepresentationOfValueForPropertyNamed(value, propertyName);
}

QVariant
Subscription::unserializedRepresentationOfDatabaseValueForPropertyNamed(const QVariant &storedValue,
                                                                        const QString &propertyName)
{
    if (auto date = MembershipDates::propertyValue(dateProperties(), propertyName, storedValue))
        return *date;
    return pt::Record::unserializedRepresentationOfDatabaseValueForPropertyNamed(storedValue,
                                                                                 propertyName);
}
