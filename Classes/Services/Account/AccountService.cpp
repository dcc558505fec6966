/*
 * Keeps the member's sign-in in the first stored Account row. Signed in means the row holds an
 * encrypted token that PendingSignOut has not refused during this run. A sign-out takes these
 * steps in order: refuse the token in memory, make in-flight answers stale through AccountSession,
 * drop the cached token keys, then blank the column. When that write fails, the token's digest is
 * noted in the user defaults, and finishPendingSignOut at the next start clears the token if it
 * still matches the note.
 */
#include "Services/Account/AccountService.h"

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Storage/RecordStore.h"
#include "Services/Account/AccountLogging.h"
#include "Services/Account/AccountSession.h"
#include "Services/Account/PendingSignOut.h"
#include "Services/Account/SecureDataService.h"
#include "Services/Storage/ModelHelper.h"

AccountPtr AccountService::account() const
{
    // The row with the lowest rowid, so a row inserted later never takes over as the account.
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
    const QByteArray token = account->encryptedAuthenticationToken();
    // A refused token gives nothing before any decryption, so a request made after an unstored
    // sign-out carries no token.
    if (PendingSignOut::isRefused(token))
        return std::nullopt;
    return SecureDataService::shared().decryptPlaintextError(token);
}

bool AccountService::hasActiveAccount() const
{
    return isSignedIn(account());
}

QString AccountService::signedInIdentifier(const AccountPtr &account)
{
    // An empty string for a signed-out or missing account.
    return isSignedIn(account) ? account->identifier() : QString();
}

bool AccountService::isSignedIn(const AccountPtr &account)
{
    if (!account)
        return false;
    const QByteArray token = account->encryptedAuthenticationToken();
    // An empty token is signed out without looking at the refused set.
    return !token.isEmpty() && !PendingSignOut::isRefused(token);
}

AccountService::SignOut AccountService::signout() const
{
    const auto stored = account();
    // With no stored account there is nothing to clear, so no notification is posted.
    if (!stored)
        return SignOut::Stored;
    const SignOut outcome = clearToken(stored);
    // Posted for every outcome, NextStart and ThisRunOnly included, because this run counts as
    // signed out either way.
    pt::NotificationCenter::defaultCenter().post(SignedOutNotification);
    return outcome;
}

AccountService::SignOut AccountService::clearToken(const AccountPtr &stored) const
{
    const QByteArray token = stored->encryptedAuthenticationToken();
    // Already signed out, so any stale note is dropped too and the next start does nothing.
    if (token.isEmpty()) {
        PendingSignOut::clearNote();
        return SignOut::Stored;
    }
    // Refused before the write, so isSignedIn is false from here on even if the save below fails.
    // stored must not be null.
    PendingSignOut::refuseInMemory(token);
    // Answers asked for before now belong to the session that ends here.
    AccountSession::changed();
    // The session's token keys go with the token, whether or not the row can be written now.
    SecureDataService::shared().forgetTokenKeys();
    // The row stays with a blank token.
    stored->setEncryptedAuthenticationToken(QByteArray());
    if (ModelHelper::successForSaveResult(pt::RecordStore::save(stored))) {
        PendingSignOut::clearNote();
        return SignOut::Stored;
    }
    // The digest of the old token, so the next start clears only this same token.
    if (PendingSignOut::note(token)) {
        qCWarning(lcAccount) << "sign-out not stored: signed out until the next start, "
                                "which stores it";
        return SignOut::NextStart;
    }
    qCWarning(lcAccount) << "sign-out not stored, nor noted for the next start: signed out "
                            "until the application ends";
    return SignOut::ThisRunOnly;
}

void AccountService::finishPendingSignOut() const
{
    // No note, so nothing was left over from the last run.
    if (!PendingSignOut::hasNote())
        return;
    const auto stored = account();
    // With no account the token is empty, isNoted answers false, and the note is cleared.
    const QByteArray token = stored ? stored->encryptedAuthenticationToken() : QByteArray();
    if (!PendingSignOut::isNoted(token)) {
        PendingSignOut::clearNote(); // signed out since, or another member signed in
        return;
    }
    qCInfo(lcAccount) << "storing the sign-out of the last run";
    // The same path as a sign-out. If the write fails again, the note is written again for the
    // following start.
    clearToken(stored);
}
