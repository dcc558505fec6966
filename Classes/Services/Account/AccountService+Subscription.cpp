/*
 * Membership queries on AccountService, each handed to a new SubscriptionService; entitlement
 * needs a stored membership that SubscriptionRules allows and a signed-in stored account.
 */
#include "Services/Account/AccountService.h"
#include "Services/Account/Subscription/SubscriptionRules.h"
#include "Services/Account/Subscription/SubscriptionService.h"

SubscriptionPtr AccountService::existingSubscription() const
{
    return SubscriptionService().existingSubscription();
}

pt::Promise<SubscriptionPtr> AccountService::subscription() const
{
    return SubscriptionService().subscription();
}

bool AccountService::hasAccountAndValidSubscription() const
{
    return SubscriptionRules::allowAccessForSubscription(existingSubscription()) &&
           hasActiveAccount();
}
