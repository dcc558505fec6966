#pragma once

#include "Platform/Core/Promise.h"
#include "Services/Account/Account.h"

#include <QString>

// The account resource of the REST server. Made for one call and dropped.
class AccountAPI
{
public:
    // POST "/auth". Rejects with the client's error on a transport failure, with nothing when
    // the envelope is not valid, with the mapper's error when "user" cannot be mapped.
    pt::Promise<AccountPtr> v1_authenticateCleartextPassword(const QString &email,
                                                             const QString &password) const;
    // GET "/users/<id>/profile", settled like the sign-in.
    pt::Promise<AccountPtr> v1_fetchAccount(const QString &userIdentifier) const;
    // GET "/auth/validate". Only an answer that refuses the token rejects: without a network
    // the member stays signed in.
    pt::Promise<void> v1_validate() const;
};
