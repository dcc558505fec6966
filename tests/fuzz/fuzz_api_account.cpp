// The account, membership and programs answers, read as their calls read them: every model
// read makes its record and survives a round trip through JSON.

#include "FuzzSupport.h"
#include "Services/API/APICallV1.h"
#include "Services/Account/AccountAPIModelV1.h"
#include "Services/Account/Subscription/SubscriptionAPIModelV1.h"
#include "Services/Program/ProgramAPIModelV1.h"

#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Input that is not a JSON object returns 0 at once, so it ends the run without counting as a
    // failure.
    const auto json = fuzz::jsonObject(data, size);
    if (!json)
        return 0;
    const QJsonObject &envelope = *json;
    // The three readings are independent: one envelope may carry "user", "subscription" and a
    // programs list together, and a failed reading does not stop the others.
    if (auto user = APICallV1::mapObject<AccountAPIModelV1>(envelope, QStringLiteral("user"))) {
        PT_FUZZ_CHECK(user.value().account() != nullptr);
        fuzz::checkRoundTrip(user.value());
    }
    if (auto subscription = APICallV1::mapObject<SubscriptionAPIModelV1>(
            envelope, QStringLiteral("subscription"))) {
        PT_FUZZ_CHECK(subscription.value().subscription() != nullptr);
        fuzz::checkRoundTrip(subscription.value());
    }
    // A missing "response" or "programs" gives an undefined value through toObject and value, and
    // mapList is handed that value as it is.
    const QJsonValue programs =
        envelope.value(QStringLiteral("response")).toObject().value(QStringLiteral("programs"));
    if (auto models = APICallV1::mapList<ProgramAPIModelV1>(programs)) {
        for (const ProgramAPIModelV1 &model : models.value()) {
            // Every model in the list is checked, not just the first: each must carry its record
            // and survive the round trip.
            PT_FUZZ_CHECK(model.program() != nullptr);
            fuzz::checkRoundTrip(model);
        }
    }
    return 0;
}
