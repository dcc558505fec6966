/*
 * Defines the lcMedia logging category under the name pt.media.
 */
#include "Platform/Media/MediaLogging.h"

Q_LOGGING_CATEGORY(lcMedia, "pt.media")
