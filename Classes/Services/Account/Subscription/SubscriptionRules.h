#pragma once

#include "Services/Account/Subscription/Subscription.h"

#include <QString>
#include <optional>

// Which membership states open the class content.
class SubscriptionRules
{
public:
    // The server's states and their numbers; an unknown text is Unknown.
    enum SubscriptionState {
        Unknown = 0,
        Active = 1,
        Archived = 2,
        Cancelled = 3,
        Expired = 4,
        Invited = 5,
        New = 6,
        Paused = 7,
        PaymentFailed = 8,
        PendingCancel = 9,
        PendingPause = 10,
        Trial = 11,
    };

    // Exact comparison (case matters); a text the server is not known to send, or no text,
    // is logged as an error and gives Unknown.
    static SubscriptionState subscriptionStateFromString(const std::optional<QString> &text);
    static bool allowAccessForSubscription(const SubscriptionPtr &subscription);
};
