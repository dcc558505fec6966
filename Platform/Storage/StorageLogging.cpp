/*
 * Defines the lcStorage logging category under the name pt.storage.
 */
#include "Platform/Storage/StorageLogging.h"

Q_LOGGING_CATEGORY(lcStorage, "pt.storage")
