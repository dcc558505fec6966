/*
 * Defines the lcSync logging category, named "pt.sync", that SyncLog.h declares.
 */
#include "Templates/Essentials/Sync/SyncLog.h"

Q_LOGGING_CATEGORY(lcSync, "pt.sync")
