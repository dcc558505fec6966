#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPlaylist)

// The playlist repository's plain system-log lines.
namespace PlaylistLog {

inline const QString missingTrack = QStringLiteral("bad");
// Playlist identifier, progress text.
inline const QString progressFormat = QStringLiteral("Playlist progress: %1 - > %2");
// Number of tracks in the notice.
inline const QString autoDownloadFormat = QStringLiteral("Auto download of %1 tracks");

} // namespace PlaylistLog
