#include "Services/Download/UserConfigService.h"

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"

bool UserConfigService::allowCellularDownloads()
{
    return pt::UserDefaults::standard().boolValue(AllowCellularDownloadsKey);
}

void UserConfigService::setAllowCellularDownloads(bool allow)
{
    const bool previous = allowCellularDownloads();
    pt::UserDefaults::standard().setValue(AllowCellularDownloadsKey, allow);
    if (previous != allow)
        postChangeNotification();
}

bool UserConfigService::autoDownloadMusic()
{
    return pt::UserDefaults::standard().boolValue(AutoMusicDownloadKey);
}

void UserConfigService::postChangeNotification()
{
    pt::NotificationCenter::defaultCenter().post(UserConfigChangedNotification);
}
