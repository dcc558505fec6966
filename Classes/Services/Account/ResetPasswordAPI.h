#pragma once

#include "Platform/Core/Promise.h"

#include <QJsonObject>
#include <QString>

// The password-reset resource of the REST server. Every failure rejects with nothing: a
// missing argument (nothing is sent), a transport failure, an envelope that is not valid.
class ResetPasswordAPI
{
public:
    // POST "/auth/password/reset" with "email" and "app_scheme", the application's URL
    // scheme, so that the mail's link comes back to this application.
    pt::Promise<void> v1_requestPasswordReset(const QString &email) const;
    // POST "/auth/<token>/password" with "password"; fulfils with the answer's "update"
    // object (the member's "email" and new "token").
    pt::Promise<QJsonObject> v1_updatePasswordWithToken(const QString &password,
                                                        const QString &token) const;
};
