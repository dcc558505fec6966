#pragma once

#include <QString>

// The member's download options, kept in the user defaults. Class methods only.
class UserConfigService
{
public:
    static inline const QString AllowCellularDownloadsKey =
        QStringLiteral("v1_allowCellularDownloads");
    static inline const QString AutoMusicDownloadKey = QStringLiteral("v1_autoMusicDownload");
    static inline const QString UserConfigChangedNotification =
        QStringLiteral("com.pulsetide.UserConfigService.user_config_changed");

    static bool allowCellularDownloads();
    // Stores the option at once; posts the change notice only when the value really changed.
    // False when it cannot be stored: the option keeps its value and no notice is posted.
    static bool setAllowCellularDownloads(bool allow);
    static bool autoDownloadMusic();
    static void postChangeNotification();

    UserConfigService() = delete;
};
