/*
 * Defines the pt.ui logging category that UI warnings go to.
 */
#include "Platform/UI/UiLogging.h"

Q_LOGGING_CATEGORY(lcUi, "pt.ui")
