/*
 * Tells the JSON mapper how the server's snake_case keys and date strings reach the model's
 * properties. It then copies the mapped values into a new Subscription record.
 */
#include "Services/Account/Subscription/SubscriptionAPIModelV1.h"

#include "Platform/Storage/RecordStore.h"

QHash<QString, QString> SubscriptionAPIModelV1::JSONKeyPathsByPropertyKey()
{
    // Starts from the base map and adds only the renamed keys; price, currency, status and expiry
    // are not listed here.
    auto paths = PTBaseAPIModel::JSONKeyPathsByPropertyKey();
    paths.insert({
        {QStringLiteral("identifier"), QStringLiteral("id")},
        {QStringLiteral("userPrice"), QStringLiteral("user_price")},
        {QStringLiteral("userCurrency"), QStringLiteral("user_currency")},
        {QStringLiteral("userCurrencySymbol"), QStringLiteral("user_currency_symbol")},
        {QStringLiteral("serverTime"), QStringLiteral("server_time")},
        {QStringLiteral("pauseMonthsLeft"), QStringLiteral("pause_months_left")},
    });
    return paths;
}

std::optional<pt::JsonTransformer> SubscriptionAPIModelV1::JSONTransformerForKey(QByteArrayView key)
{
    // Both date properties go through the shared date transformer; every other key keeps the base
    // class's transformer.
    if (key == "expiry" || key == "serverTime")
        return _dateTransformer();
    return PTBaseAPIModel::JSONTransformerForKey(key);
}

SubscriptionPtr SubscriptionAPIModelV1::subscription() const
{
    auto result = pt::RecordStore::make<Subscription>();
    result->setIdentifier(identifier);
    result->setPrice(price);
    result->setCurrency(currency);
    result->setUserPrice(userPrice);
    result->setUserCurrency(userCurrency);
    result->setUserCurrencySymbol(userCurrencySymbol);
    result->setStatus(status);
    result->setExpiry(expiry);
    result->setServerTime(serverTime);
    result->setPauseMonthsLeft(pauseMonthsLeft);
    return result;
}
