/*
 * Defines the "pt.account" category that the header declares.
 */
#include "Services/Account/AccountLogging.h"

Q_LOGGING_CATEGORY(lcAccount, "pt.account")
