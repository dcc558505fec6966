/*
 * Defines the logging category for utility code, named "pt.utility".
 */
#include "Utility/UtilityLogging.h"

Q_LOGGING_CATEGORY(lcUtility, "pt.utility")
