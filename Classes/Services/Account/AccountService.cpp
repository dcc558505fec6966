#include "Services/Account/AccountService.h"

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Storage/RecordStore.h"
#include "Services/Account/SecureDataService.h"
#include "Services/Storage/ModelHelper.h"

AccountPtr AccountService::account() const
{
    return pt::RecordStore::firstInstanceOrderedBy<Account>(QStringLiteral("rowid ASC"));
}

void AccountService::save(const AccountPtr &account) const
{
    if (account)
        pt::RecordStore::save(account);
}

std::optional<QString> AccountService::cleartextTokenForAccount(const AccountPtr &account) const
{
    if (!account)
        return std::nullopt;
    return SecureDataService::shared().decryptPlaintextError(
        account->encryptedAuthenticationToken());
}

bool AccountService::hasActiveAccount() const
{
    const auto stored = account();
    return stored && !stored->encryptedAuthenticationToken().isEmpty();
}

void AccountService::signout() const
{
    const auto stored = account();
    if (!stored)
        return;
    stored->setEncryptedAuthenticationToken(QByteArray());
    save(stored);
    pt::NotificationCenter::defaultCenter().post(SignedOutNotification);
}
