#include "Services/Account/Subscription/SubscriptionNotice.h"

#include "Platform/Storage/RecordStore.h"
#include "Services/Account/Subscription/MembershipDates.h"

namespace {

const QStringList &dateProperties()
{
    static const QStringList names = {QStringLiteral("time")};
    return names;
}

} // namespace

std::shared_ptr<SubscriptionNotice> SubscriptionNotice::noticeWithType(const QString &type)
{
    auto notice = pt::RecordStore::make<SubscriptionNotice>();
    // The record layer refuses a row without a key before any hook runs, so the identifier is
    // given here rather than on insert.
    notice->setIdentifier(pt::RecordStore::newPrimaryKey());
    notice->setTime(MembershipDates::now());
    notice->setType(type);
    return notice;
}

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
