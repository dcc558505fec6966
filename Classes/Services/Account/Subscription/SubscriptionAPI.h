#pragma once

#include "Platform/Core/Promise.h"
#include "Services/Account/Subscription/Subscription.h"

// The member's membership on the server. Create one for a call and drop it.
class SubscriptionAPI
{
public:
    // GET "/subscriptions/detail": an unsaved membership from "subscription".
    pt::Promise<SubscriptionPtr> v1_fetchSubscription() const;
};
