/*
 * Names of the notifications the audio service posts, kept as shared constants so that the poster
 * and its observers match on one string; the playing-info notification carries a CurrentTrackInfo.
 */
#pragma once

#include <QString>

namespace AudioServiceNotification {

inline const QString StateChanged =
    QStringLiteral("com.pulsetide.AudioService.notification.state_changed");
inline const QString PlayingInfo =
    QStringLiteral("com.pulsetide.AudioService.notification.playing_info");
inline const QString AmountPlayedChange =
    QStringLiteral("com.pulsetide.AudioService.notification.amount_played_change");
inline const QString PlaylistFinished =
    QStringLiteral("com.pulsetide.AudioService.notification.playlist_finished");

} // namespace AudioServiceNotification
