/*
 * Handles the password-reset steps. One step asks the server to start a reset for an address. The
 * other updates the password with the reset token stored in SharedData. When the session mark
 * taken before that call is still current and the answer's e-mail matches the stored account, the
 * answer's new token is encrypted and saved. Any failure in storing the token is only logged; the
 * update promise still fulfils.
 */
#include "App/SharedData.h"
#include "Services/Account/AccountLogging.h"
#include "Services/Account/AccountService.h"
#include "Services/Account/AccountSession.h"
#include "Services/Account/ResetPasswordAPI.h"
#include "Services/Account/SecureDataService.h"

#include <QJsonObject>

pt::Promise<void> AccountService::requestPasswordResetForEmail(const QString &email) const
{
    return ResetPasswordAPI().v1_requestPasswordReset(email);
}

pt::Promise<void> AccountService::updatePassword(const QString &password) const
{
    // A missing value reads as an empty string and is sent as it is.
    const QString token = SharedData::shared().value(SharedData::ResetPasswordTokenKey).toString();
    // Taken before the request so that a sign-in or sign-out during the wait can be detected when
    // the answer comes.
    const AccountSession::Mark session = AccountSession::mark();
    using Promise = pt::Promise<void>;
    return Promise([&](Promise::Fulfil fulfil, Promise::Reject reject) {
        ResetPasswordAPI()
            .v1_updatePasswordWithToken(password, token)
            .then([fulfil, session](const QJsonObject &update) {
                // The password is changed either way; the token only goes to the session
                // that asked, not to one a sign-out or a sign-in has replaced since.
                if (AccountSession::isCurrent(session))
                    AccountService().storeTokenFromPasswordUpdate(update);
                else
                    qCInfo(lcAccount) << "password update's token not stored: a sign-in or a "
                                         "sign-out came first";
                // Fulfils whether or not the token was stored, since the server has already
                // changed the password.
                fulfil();
            })
            .catchError([reject] { reject(); });
    });
}

void AccountService::storeTokenFromPasswordUpdate(const QJsonObject &update) const
{
    const AccountPtr stored = account();
    const QJsonValue email = update.value(QStringLiteral("email"));
    const QJsonValue token = update.value(QStringLiteral("token"));
    // Only the member signed in on this device gets the new token; letter case counts.
    if (!stored || !email.isString() || stored->account() != email.toString())
        return;
    // A matching answer without a token leaves the stored token as it was.
    if (!token.isString()) {
        qCWarning(lcAccount) << "password update answered without a token";
        return;
    }
    // If encryption fails, the row keeps its previous token and stays unchanged.
    const auto sealed = SecureDataService::shared().encryptPlaintextError(token.toString());
    if (!sealed) {
        qCWarning(lcAccount) << "new token not stored: it could not be encrypted";
        return;
    }
    // Compared after the save. A stored row whose token was empty becomes signed in, and only then
    // is the session change announced.
    const QString signedInBefore = signedInIdentifier(stored);
    stored->setEncryptedAuthenticationToken(*sealed);
    // The clear copy is dropped so only the sealed token remains on the record.
    stored->setCleartextAuthenticationToken(QString());
    save(stored);
    if (signedInIdentifier(account()) != signedInBefore)
        AccountSession::changed();
}
