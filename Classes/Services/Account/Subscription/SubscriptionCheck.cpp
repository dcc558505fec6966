/*
 * Builds refresh-attempt records and converts their time property through MembershipDates, leaving
 * identifier and result to the pt::Record conversions. checkWithResult is how
 * SubscriptionService::recordCheck creates each check before saving it.
 */
#include "Services/Account/Subscription/SubscriptionCheck.h"

#include "Platform/Storage/RecordStore.h"
#include "Services/Account/Subscription/MembershipDates.h"

namespace {

const QStringList &dateProperties()
{
    // Only time is a date here; identifier and result stay text.
    static const QStringList names = {QStringLiteral("time")};
    return names;
}

} // namespace

std::shared_ptr<SubscriptionCheck> SubscriptionCheck::checkWithResult(const QString &result)
{
    auto check = pt::RecordStore::make<SubscriptionCheck>();
    // The record layer refuses a row without a key before any hook runs, so the identifier is
    // given here rather than on insert.
    check->setIdentifier(pt::RecordStore::newPrimaryKey());
    // The time is when the record is built, which recordCheck does right after an attempt ends.
    check->setTime(MembershipDates::now());
    check->setResult(result);
    return check;
}

QVariant SubscriptionCheck::serializedDatabaseRepresentationOfValueForPropertyNamed(
    const QVariant &value, const QString &propertyName)
{
    if (auto stored = MembershipDates::storedValue(dateProperties(), propertyName, value))
        return *stored;
    return pt::Record::serializedDatabaseRepresentationOfValueForPropertyNamed(value, propertyName);
}

QVariant SubscriptionCheck::unserializedRepresentationOfDatabaseValueForPropertyNamed(
    const QVariant &storedValue, const QString &propertyName)
{
    if (auto date = MembershipDates::propertyValue(dateProperties(), propertyName, storedValue))
        return *date;
    return pt::Record::unserializedRepresentationOfDatabaseValueForPropertyNamed(storedValue,
                                                                                 propertyName);
}
