#include "Platform/Core/NotificationCenter.h"
#include "Platform/Storage/RecordStore.h"
#include "Platform/Storage/StoreFault.h"
#include "Services/Account/AccountAPI.h"
#include "Services/Account/AccountLogging.h"
#include "Services/Account/AccountService.h"
#include "Services/Account/AccountSession.h"
#include "Services/Account/SecureDataService.h"
#include "Services/Account/Subscription/SubscriptionService.h"
#include "Services/Storage/ModelHelper.h"

#include <mutex>

namespace {

struct MembershipHook
{
    std::mutex mutex; // guards refresh: registered at start-up or by tests, read by sign-ins
    AccountService::MembershipRefresh refresh;
};

MembershipHook &membershipHook()
{
    static MembershipHook hook;
    return hook;
}

pt::Promise<void> refreshMembership()
{
    MembershipHook &hook = membershipHook();
    AccountService::MembershipRefresh refresh;
    {
        std::lock_guard lock(hook.mutex);
        refresh = hook.refresh;
    }
    if (refresh)
        return refresh();
    using Promise = pt::Promise<void>;
    return Promise([](Promise::Fulfil fulfil, Promise::Reject reject) {
        AccountService().subscription().then([fulfil] { fulfil(); }).catchError([reject] {
            reject();
        });
    });
}

// Encrypts the copy's clear-text token in place; false when there was one and it could not be
// encrypted (the copy then must not be stored: it would sign the member out).
bool sealToken(Account &copy)
{
    const QString cleartext = copy.cleartextAuthenticationToken();
    copy.setCleartextAuthenticationToken(QString());
    if (cleartext.isNull()) {
        copy.setEncryptedAuthenticationToken(QByteArray());
        return true;
    }
    const auto sealed = SecureDataService::shared().encryptPlaintextError(cleartext);
    if (!sealed)
        return false;
    copy.setEncryptedAuthenticationToken(*sealed);
    return true;
}

} // namespace

void AccountService::setMembershipRefresh(MembershipRefresh refresh)
{
    MembershipHook &hook = membershipHook();
    std::lock_guard lock(hook.mutex);
    hook.refresh = std::move(refresh);
}

pt::Promise<AccountPtr>
AccountService::authenticateWithCleartextPassword(const QString &email,
                                                  const QString &password) const
{
    const AccountSession::Mark session = AccountSession::mark();
    using Promise = pt::Promise<AccountPtr>;
    return Promise([&](Promise::Fulfil fulfil, Promise::Reject reject) {
        AccountAPI()
            .v1_authenticateCleartextPassword(email, password)
            .then([fulfil, reject, session](const AccountPtr &account) {
                // Pressing Back leaves the session as it was, so such an answer still signs
                // in; one that another sign-in or a sign-out overtook does not.
                if (!AccountSession::isCurrent(session)) {
                    qCInfo(lcAccount) << "sign-in answer dropped: another sign-in or a "
                                         "sign-out came first";
                    reject();
                    return;
                }
                pt::Error notStored;
                if (!AccountService().handleUpdatedAccount(account, &notStored)) {
                    if (notStored.domain == SignInNotSavedDomain)
                        reject(notStored);
                    else
                        reject();
                    return;
                }
                // A failed membership fetch records its own failure; the member is signed in.
                refreshMembership().finally([fulfil, account] { fulfil(account); });
            })
            .catchError([reject] { reject(); });
    });
}

bool AccountService::handleUpdatedAccount(const AccountPtr &serverCopy, pt::Error *error) const
{
    if (!serverCopy)
        return false;
    if (!sealToken(*serverCopy)) {
        qCWarning(lcAccount) << "account not stored: its token could not be encrypted";
        if (error)
            *error = pt::Error{SignInNotSavedDomain, 0,
                               QStringLiteral("the token could not be encrypted")};
        return false;
    }

    bool stored = false;
    QString signedInBefore;
    pt::Error cause;
    pt::RecordStore::inDatabase([&](pt::Database &db) {
        db.setLastError(pt::Error{}); // what fails below is this block's own error
        const auto fail = [&] {
            cause = db.lastError();
            if (db.inTransaction())
                db.rollback();
        };
        // Another member's row goes and the new one comes in one transaction, so a failed
        // insert never leaves the device without any account.
        if (!db.beginTransaction()) {
            fail();
            return;
        }
        const AccountPtr current = account();
        signedInBefore = signedInIdentifier(current);
        pt::SaveResult result;
        if (!current || current->identifier() != serverCopy->identifier()) {
            if (current && pt::RecordStore::remove(current) == pt::SaveResult::Failed) {
                fail();
                return;
            }
            // A stored membership was fetched for whoever signed in before: it never counts
            // for this member, whose own refresh may yet fail.
            if (!SubscriptionService().removeStoredSubscriptions()) {
                fail();
                return;
            }
            result = pt::RecordStore::save(serverCopy);
        } else {
            current->mergeUpdatesFromServerAccount(*serverCopy);
            result = pt::RecordStore::save(current);
        }
        if (!ModelHelper::successForSaveResult(result) || !db.commit()) {
            fail();
            return;
        }
        stored = true;
    });
    if (!stored) {
        const bool deviceFault = pt::isStoreFault(cause);
        qCWarning(lcAccount).noquote()
            << (deviceFault ? "account not stored: the device refused the write:"
                            : "account not stored: the database refused it:")
            << cause.toString();
        if (error)
            *error =
                deviceFault ? pt::Error{SignInNotSavedDomain, cause.code, cause.message} : cause;
        return false;
    }
    if (serverCopy->encryptedAuthenticationToken().isEmpty())
        SecureDataService::shared().forgetTokenKeys(); // an answer without a token signs out
    if (signedInIdentifier(serverCopy) != signedInBefore)
        AccountSession::changed();
    return true;
}

pt::Promise<void> AccountService::authenticateExistingAccount() const
{
    return AccountAPI().v1_validate();
}

pt::Promise<void> AccountService::validateSignIn() const
{
    return authenticateExistingAccount().catchError(
        [] { pt::NotificationCenter::defaultCenter().post(AccountInvalidNotification); });
}

pt::Promise<void> AccountService::fetchLatestAccount() const
{
    const AccountPtr stored = account();
    if (!isSignedIn(stored))
        return pt::Promise<void>::fulfilled();

    const AccountSession::Mark session = AccountSession::mark();
    using Promise = pt::Promise<void>;
    return Promise([&](Promise::Fulfil fulfil, Promise::Reject reject) {
        AccountAPI()
            .v1_fetchAccount(stored->identifier())
            .then([fulfil, reject, session](const AccountPtr &latest) {
                // The answer carries the token of the member it was asked for: after a
                // sign-out it would sign them in again, after another member's sign-in
                // replace that member.
                if (!AccountSession::isCurrent(session)) {
                    qCInfo(lcAccount) << "profile answer dropped: its member signed out or "
                                         "another signed in since it was asked for";
                    fulfil();
                    return;
                }
                if (AccountService().handleUpdatedAccount(latest))
                    fulfil();
                else
                    reject();
            })
            .catchError([reject](const std::optional<pt::Error> &error) {
                qCCritical(lcAccount).noquote() << "Unable to retrieve latest account";
                if (error)
                    qCCritical(lcAccount).noquote()
                        << QStringLiteral("Error: %1").arg(error->toString());
                reject(error);
            });
    });
}
