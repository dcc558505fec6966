/*
 * Defines the settings logging category, named pt.settings.
 */
#include "View/Settings/SettingsLogging.h"

Q_LOGGING_CATEGORY(lcSettings, "pt.settings")
