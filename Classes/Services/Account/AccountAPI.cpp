/*
 * Sends the account calls through APICallV1. Each call builds a request, settles it by a rule,
 * and, for the two that return an account, maps the envelope's "user" object into a new, unsaved
 * Account.
 */
#include "Services/Account/AccountAPI.h"

#include "Services/API/APICallV1.h"
#include "Services/Account/AccountAPIModelV1.h"

namespace {

// A mapping error becomes the promise's rejection. On success the model's account() gives a record
// still holding its token in clear.
pt::Result<AccountPtr> accountFromUser(const QJsonObject &envelope)
{
    auto user = APICallV1::mapObject<AccountAPIModelV1>(envelope, QStringLiteral("user"));
    if (!user)
        return user.error();
    return user.value().account();
}

} // namespace

pt::Promise<AccountPtr> AccountAPI::v1_authenticateCleartextPassword(const QString &email,
                                                                     const QString &password) const
{
    const QJsonObject body{{QStringLiteral("email"), email},
                           {QStringLiteral("password"), password}};
    return APICallV1::send<AccountPtr>(APICallV1::post(QStringLiteral("/auth"), body),
                                       APICallV1::Settle::standard(), accountFromUser);
}

pt::Promise<AccountPtr> AccountAPI::v1_fetchAccount(const QString &userIdentifier) const
{
    // The identifier is percent-encoded, so "a/b" becomes "a%2Fb" and cannot reach another path.
    const QString path =
        QStringLiteral("/users/%1/profile").arg(APIHelper::pathSegment(userIdentifier));
    return APICallV1::send<AccountPtr>(APICallV1::get(path), APICallV1::Settle::standard(),
                                       accountFromUser);
}

pt::Promise<void> AccountAPI::v1_validate() const
{
    // A transport failure fulfils instead of rejecting, so only an answer from the server can
    // reject.
    return APICallV1::sendWithoutPayload(
        APICallV1::get(QStringLiteral("/auth/validate")),
        {APICallV1::OnTransportFailure::FulfilWithNothing, std::nullopt});
}
