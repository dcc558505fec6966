/*
 * Defines the lcMembership logging category, named "pt.membership", which the membership code logs
 * to.
 */
#include "Services/Account/Subscription/MembershipLogging.h"

Q_LOGGING_CATEGORY(lcMembership, "pt.membership")
