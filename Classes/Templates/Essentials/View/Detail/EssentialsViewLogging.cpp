/*
 * Defines the logging category lcEssentialsView under the name pt.essentials.view.
 */
#include "Templates/Essentials/View/Detail/EssentialsViewLogging.h"

Q_LOGGING_CATEGORY(lcEssentialsView, "pt.essentials.view")
