/*
 * Builds the two password-reset POSTs through APICallV1 with errors dropped, so every failure
 * rejects without a value. Empty arguments reject at once, before anything is sent.
 */
#include "Services/Account/ResetPasswordAPI.h"

#include "Services/API/APICallV1.h"
#include "Services/Config/ConfigService.h"

pt::Promise<void> ResetPasswordAPI::v1_requestPasswordReset(const QString &email) const
{
    if (email.isEmpty())
        return pt::Promise<void>::rejected();
    const QJsonObject body{
        {QStringLiteral("email"), email},
        {QStringLiteral("app_scheme"), ConfigService::shared().customURLScheme()}};
    return APICallV1::sendWithoutPayload(
        APICallV1::post(QStringLiteral("/auth/password/reset"), body),
        APICallV1::Settle::dropErrors());
}

pt::Promise<QJsonObject> ResetPasswordAPI::v1_updatePasswordWithToken(const QString &password,
                                                                      const QString &token) const
{
    if (password.isEmpty() || token.isEmpty())
        return pt::Promise<QJsonObject>::rejected();
    // The token goes in as one segment whatever it holds, so it can never reach another path.
    const QString path = QStringLiteral("/auth/%1/password").arg(APIHelper::pathSegment(token));
    const QJsonObject body{{QStringLiteral("password"), password}};
    // Only the "update" member of the answer's envelope is passed on.
    return APICallV1::send<QJsonObject>(
        APICallV1::post(path, body), APICallV1::Settle::dropErrors(),
        [](const QJsonObject &envelope) -> pt::Result<QJsonObject> {
            // A missing or non-object "update" gives an empty object, which still fulfils.
            return envelope.value(QStringLiteral("update")).toObject();
        });
}
