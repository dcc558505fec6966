/*
 * Defines the logging category the essentials services log under.
 */
#include "Templates/Essentials/Services/EssentialsLogging.h"

Q_LOGGING_CATEGORY(lcEssentials, "pt.essentials")
