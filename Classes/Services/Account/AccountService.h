#pragma once

#include "Platform/Core/Promise.h"
#include "Services/Account/Account.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Subscription;
using SubscriptionPtr = std::shared_ptr<Subscription>;

// The member's account: sign-in, the profile refresh, validation, sign-out and the password
// update. A plain object with no state, made for each use; every answer comes from the
// database. Promise continuations run on the main thread.
class AccountService
{
public:
    // Posted (no object) when the server refuses the stored sign-in.
    static inline const QString AccountInvalidNotification = QStringLiteral("accountinvalid");
    // Posted (no object) on the thread that signed out, once the stored account has lost its
    // token: what only a member may use (the class music) ends with it.
    static inline const QString SignedOutNotification =
        QStringLiteral("com.pulsetide.AccountService.notification.signed_out");
    // The domain of the error a sign-in rejects with when the server accepted the member but
    // this device could not keep the sign-in (a full or read-only disk, a secure store that
    // cannot be read): the member's e-mail and password were right.
    static inline const QString SignInNotSavedDomain = QStringLiteral("signin_not_saved");

    // The first stored account, signed in or not.
    AccountPtr account() const;
    // The record layer's result is the caller's business; this only writes.
    void save(const AccountPtr &account) const;

    // The stored token in clear; nothing when the account holds none or it does not decrypt.
    std::optional<QString> cleartextTokenForAccount(const AccountPtr &account) const;

    // Signed in: a stored account with an encrypted token (whether it still decrypts is not
    // asked) that no sign-out of this run refused.
    bool hasActiveAccount() const;
    // Whether this account counts as signed in (see hasActiveAccount).
    static bool isSignedIn(const AccountPtr &account);

    // Signs in, stores the account and refreshes the membership before fulfilling with the
    // account. Rejects with nothing when the server refuses or cannot be reached, or when a
    // sign-out or another sign-in came first; with an error of SignInNotSavedDomain when this
    // device cannot store the account: a member is never told "signed in" without a stored
    // token.
    pt::Promise<AccountPtr> authenticateWithCleartextPassword(const QString &email,
                                                              const QString &password) const;

    // Stores an account converted from a server answer: its token encrypted, another member's
    // row replaced (and the membership fetched for that member removed), the same member's row
    // merged, all in one transaction. Answers whether it was stored; on failure nothing has
    // changed and `error` (when given) says why: SignInNotSavedDomain when the device could
    // not store it, the database's own error when the row was refused.
    bool handleUpdatedAccount(const AccountPtr &serverCopy, pt::Error *error = nullptr) const;

    // The server's verdict on the stored token; a transport failure counts as valid.
    pt::Promise<void> authenticateExistingAccount() const;
    // authenticateExistingAccount, posting AccountInvalidNotification when the server refuses.
    pt::Promise<void> validateSignIn() const;

    // Refreshes the stored profile when a signed-in account is stored; failures are only
    // logged. Fulfils once the answer is stored (or nothing was asked, or the answer came after
    // a sign-out or another member's sign-in, which it leaves as they are), rejects otherwise.
    pt::Promise<void> fetchLatestAccount() const;

    // What became of a sign-out.
    enum class SignOut {
        Stored,      // the token is gone from the database
        NextStart,   // the database refused it; the next start stores it
        ThisRunOnly, // nothing could note it either: the next start may be signed in again
    };
    // Clears the stored token and keeps the row, so the sign-in form can be prefilled. This
    // run sends the token no more and counts as signed out whatever the database does.
    SignOut signout() const;
    // At start-up, once the database is open: stores a sign-out the last run could not.
    void finishPendingSignOut() const;

    // Password reset: asks the server to mail a reset link to the address.
    pt::Promise<void> requestPasswordResetForEmail(const QString &email) const;
    // Sets the new password with the token of the last reset link. When the server's answer
    // names the stored account's sign-in e-mail, and no one signed in or out meanwhile, its new
    // token is stored for that account.
    pt::Promise<void> updatePassword(const QString &password) const;

    // Membership: the first stored Subscription row, or nothing.
    SubscriptionPtr existingSubscription() const;
    // Fetches the membership and makes it the stored one (see SubscriptionService).
    pt::Promise<SubscriptionPtr> subscription() const;
    // Entitled to the class content: signed in, with a stored membership whose state allows
    // access.
    bool hasAccountAndValidSubscription() const;

    // The membership refresh a sign-in waits for (fulfilled or not) before it reports success;
    // subscription() unless another is registered (tests register their own).
    using MembershipRefresh = std::function<pt::Promise<void>()>;
    static void setMembershipRefresh(MembershipRefresh refresh);

private:
    // The member a stored account signs in, or nothing when it is signed out: what a change of
    // session compares.
    static QString signedInIdentifier(const AccountPtr &account);
    void storeTokenFromPasswordUpdate(const QJsonObject &update) const;
    // Refuses the stored token in memory and clears it in the database.
    SignOut clearToken(const AccountPtr &stored) const;
};
