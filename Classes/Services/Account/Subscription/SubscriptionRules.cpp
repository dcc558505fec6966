/*
 * Parses the server's state text into a SubscriptionState and decides from that whether the
 * membership grants access, using a bit mask indexed by state number.
 */
#include "Services/Account/Subscription/SubscriptionRules.h"

#include "Services/Account/Subscription/MembershipLogging.h"

#include <array>
#include <utility>

namespace {

// Bit n - 1 set: state n gives access (active, payment failed, pending cancel or pause, trial).
constexpr unsigned kAccessMask = 0x781;

} // namespace

SubscriptionRules::SubscriptionState
SubscriptionRules::subscriptionStateFromString(const std::optional<QString> &text)
{
    // Built once; a linear scan over the eleven names, each compared exactly.
    static const std::array<std::pair<QLatin1StringView, SubscriptionState>, 11> states{{
        {QLatin1StringView("ACTIVE"), Active},
        {QLatin1StringView("ARCHIVED"), Archived},
        {QLatin1StringView("CANCELLED"), Cancelled},
        {QLatin1StringView("EXPIRED"), Expired},
        {QLatin1StringView("INVITED"), Invited},
        {QLatin1StringView("NEW"), New},
        {QLatin1StringView("PAUSED"), Paused},
        {QLatin1StringView("PAYMENT_FAILED"), PaymentFailed},
        {QLatin1StringView("PENDING_CANCEL"), PendingCancel},
        {QLatin1StringView("PENDING_PAUSE"), PendingPause},
        {QLatin1StringView("TRIAL"), Trial},
    }};
    if (text) {
        for (const auto &[name, state] : states) {
            if (*text == name)
                return state;
        }
        // UNKNOWN is a known text: it maps to Unknown without the critical log below.
        if (*text == QLatin1StringView("UNKNOWN"))
            return Unknown;
    }
    qCCritical(lcMembership, "Unexpected SubscriptionState %s",
               text ? qUtf8Printable(*text) : "(null)");
    return Unknown;
}

bool SubscriptionRules::allowAccessForSubscription(const SubscriptionPtr &subscription)
{
    if (!subscription)
        return false;
    const int state = subscriptionStateFromString(subscription->status());
    // The range check keeps the shift inside the mask and sends Unknown (0) to false. For example,
    // Trial (11) tests 1u << 10 = 0x400, which is set in 0x781; Paused (7) tests 0x40, which is
    // clear.
    return state >= 1 && state <= 11 && (kAccessMask & (1u << (state - 1))) != 0;
}
