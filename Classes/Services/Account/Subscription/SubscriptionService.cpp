/*
 * Refreshes the stored membership from the server and keeps the single stored row in step with it.
 * subscription chains the SubscriptionAPI fetch into replaceStoredSubscription. That call deletes
 * the old rows through removeStoredSubscriptions and saves the new one inside one transaction.
 * Every attempt ends with recordCheck writing a SubscriptionCheck. The service holds no state, so
 * each callback builds a fresh one, and installAsSignInMembershipRefresh hooks the refresh into
 * AccountService's sign-in.
 */
#include "Services/Account/Subscription/SubscriptionService.h"

#include "Platform/Storage/RecordStore.h"
#include "Services/Account/AccountService.h"
#include "Services/Account/AccountSession.h"
#include "Services/Account/Subscription/MembershipLogging.h"
#include "Services/Account/Subscription/SubscriptionAPI.h"
#include "Services/Account/Subscription/SubscriptionCheck.h"
#include "Services/Storage/ModelHelper.h"

pt::Promise<SubscriptionPtr> SubscriptionService::subscription() const
{
    // Taken before the request, so the answer is judged against the sign-in that asked for it, not
    // the one current when it arrives.
    const AccountSession::Mark session = AccountSession::mark();
    using Promise = pt::Promise<SubscriptionPtr>;
    return Promise([session](Promise::Fulfil fulfil, Promise::Reject reject) {
        SubscriptionAPI()
            .v1_fetchSubscription()
            .then([fulfil, reject, session](const SubscriptionPtr &fetched) {
                const SubscriptionService service;
                const bool current = AccountSession::isCurrent(session);
                if (!current)
                    qCInfo(lcMembership) << "Membership answer dropped: the member it was asked "
                                            "for signed out or another signed in meanwhile";
                // Short-circuits: a stale answer is never written, and it still counts as a failed
                // attempt just below.
                const bool stored = current && service.replaceStoredSubscription(fetched);
                service.recordCheck(stored ? SubscriptionCheck::ResultContacted
                                           : SubscriptionCheck::ResultFailed);
                if (stored)
                    fulfil(fetched);
                else
                    reject();
            })
            .catchError([reject](const std::optional<pt::Error> &error) {
                // The error may be absent; only a present one is logged, but the failed check is
                // recorded either way.
                if (error)
                    qCWarning(lcMembership) << "Membership refresh failed:" << error->toString();
                SubscriptionService().recordCheck(SubscriptionCheck::ResultFailed);
                reject();
            });
    });
}

SubscriptionPtr SubscriptionService::existingSubscription() const
{
    const auto rows = pt::RecordStore::allInstances<Subscription>();
    return rows.isEmpty() ? nullptr : rows.first();
}

bool SubscriptionService::replaceStoredSubscription(const SubscriptionPtr &subscription) const
{
    bool committed = false;
    // Deleting first and inserting after, never updating, is what observers of the membership
    // rely on; the transaction keeps the old row whenever the new one is refused, and its
    // notices are posted only once it commits.
    pt::RecordStore::inDatabase([&](pt::Database &database) {
        if (!database.beginTransaction()) {
            qCWarning(lcMembership)
                << "Cannot begin the membership transaction:" << database.lastError().toString();
            return;
        }
        // A failed delete skips the insert, so the rollback below keeps the old rows.
        bool ok = removeStoredSubscriptions();
        if (ok) {
            const pt::SaveResult inserted = subscription->save();
            ok = inserted == pt::SaveResult::Succeeded;
            if (!ok) {
                qCWarning(lcMembership)
                    << "Storing the membership failed:" << pt::saveResultName(inserted);
            }
        }
        if (ok)
            committed = database.commit();
        // Covers a failed delete, a refused save and a failed commit, rolling back only while the
        // transaction is still open.
        if (!committed && database.inTransaction())
            database.rollback();
    });
    return committed;
}

bool SubscriptionService::removeStoredSubscriptions() const
{
    // Stops at the first row that cannot be removed and leaves the rest to the caller's rollback.
    for (const SubscriptionPtr &old : pt::RecordStore::allInstances<Subscription>()) {
        if (!ModelHelper::successForSaveResult(old->remove()))
            return false;
    }
    return true;
}

void SubscriptionService::recordCheck(const QString &result) const
{
    // A failed save is only logged, so recording the attempt never changes how the refresh ends.
    const pt::SaveResult saved = SubscriptionCheck::checkWithResult(result)->save();
    if (!ModelHelper::successForSaveResult(saved))
        qCWarning(lcMembership) << "Recording the membership check failed";
}

void SubscriptionService::installAsSignInMembershipRefresh()
{
    AccountService::setMembershipRefresh([] {
        // Adapts the refresh to the void promise AccountService expects: it drops the fetched
        // membership and passes on only success or failure.
        return pt::Promise<void>(
            [](pt::Promise<void>::Fulfil fulfil, pt::Promise<void>::Reject reject) {
                SubscriptionService()
                    .subscription()
                    .then([fulfil](const SubscriptionPtr &) { fulfil(); })
                    .catchError([reject] { reject(); });
            });
    });
}
