#pragma once

#include "Services/Account/Account.h"

#include <QString>
#include <optional>

// The member's account: reading the stored row, the token in clear. A plain object with no
// state, made for each use; every answer comes from the database.
class AccountService
{
public:
    // The first stored account, signed in or not.
    AccountPtr account() const;
    // The record layer's result is the caller's business; this only writes.
    void save(const AccountPtr &account) const;

    // The stored token in clear; nothing when the account holds none or it does not decrypt.
    std::optional<QString> cleartextTokenForAccount(const AccountPtr &account) const;

    // Signed in: a stored account with an encrypted token (whether it still decrypts is not
    // asked).
    bool hasActiveAccount() const;
};
