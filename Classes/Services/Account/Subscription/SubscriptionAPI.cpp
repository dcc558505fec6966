/*
 * Requests the membership with GET /subscriptions/detail and maps the envelope's "subscription"
 * object through SubscriptionAPIModelV1 into an unsaved Subscription. A mapping failure becomes
 * the promise's error.
 */
#include "Services/Account/Subscription/SubscriptionAPI.h"

#include "Services/API/APICallV1.h"
#include "Services/Account/Subscription/SubscriptionAPIModelV1.h"

pt::Promise<SubscriptionPtr> SubscriptionAPI::v1_fetchSubscription() const
{
    return APICallV1::send<SubscriptionPtr>(
        APICallV1::get(QStringLiteral("/subscriptions/detail")), APICallV1::Settle::standard(),
        [](const QJsonObject &envelope) -> pt::Result<SubscriptionPtr> {
            auto model = APICallV1::mapObject<SubscriptionAPIModelV1>(
                envelope, QStringLiteral("subscription"));
            if (!model)
                return model.error();
            return model.value().subscription();
        });
}
