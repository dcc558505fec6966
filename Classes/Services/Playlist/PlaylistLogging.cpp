/*
 * Defines the "pt.playlist" logging category that PlaylistLogging.h declares.
 */
#include "Services/Playlist/PlaylistLogging.h"

Q_LOGGING_CATEGORY(lcPlaylist, "pt.playlist")
