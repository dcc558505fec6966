#pragma once

#include "Platform/Core/Promise.h"
#include "Services/Account/Subscription/Subscription.h"

// The stored membership and its refresh from the server. Holds no state: create one per use.
// AccountService answers its membership questions through it.
class SubscriptionService
{
public:
    // Fetches the membership and makes it the one stored row, recording the attempt as a
    // SubscriptionCheck ("CONTACTED" or "FAILED"). The old rows are deleted and the new one
    // inserted in one transaction: when the new row cannot be stored the old one stays, the
    // attempt counts as failed and the promise rejects. An answer that arrives after a sign-out
    // or another member's sign-in is not stored either: it was fetched for someone else.
    // Rejects with nothing on any failure.
    pt::Promise<SubscriptionPtr> subscription() const;

    // The first stored membership, or nothing.
    SubscriptionPtr existingSubscription() const;

    // Stores a fetched membership as above; false (with nothing changed) when it cannot be.
    bool replaceStoredSubscription(const SubscriptionPtr &subscription) const;
    // Deletes every stored membership row, one at a time so that each posts its delete notice.
    // Runs inside the caller's transaction; false when a row could not be deleted.
    bool removeStoredSubscriptions() const;
    // Saves a SubscriptionCheck with the result, timed now.
    void recordCheck(const QString &result) const;

    // Makes every sign-in refresh the membership before it reports success. Called once at
    // start-up, before the first sign-in.
    static void installAsSignInMembershipRefresh();
};
