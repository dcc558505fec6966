/*
 * Defines the security logging category, named pt.security.
 */
#include "Platform/Security/SecurityLogging.h"

Q_LOGGING_CATEGORY(lcSecurity, "pt.security")
