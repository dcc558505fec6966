/*
 * Reads the member's download options from the standard user defaults and writes the cellular
 * option back. A change notice goes out through the default notification center.
 */
#include "Services/Download/UserConfigService.h"

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"

bool UserConfigService::allowCellularDownloads()
{
    return pt::UserDefaults::standard().boolValue(AllowCellularDownloadsKey);
}

bool UserConfigService::setAllowCellularDownloads(bool allow)
{
    // The old value is read before the write so the notice goes out only on a real change.
    const bool previous = allowCellularDownloads();
    if (!pt::UserDefaults::standard().setValue(AllowCellularDownloadsKey, allow))
        return false; // nothing changed: the option keeps its stored value
    if (previous != allow)
        postChangeNotification();
    return true;
}

bool UserConfigService::autoDownloadMusic()
{
    return pt::UserDefaults::standard().boolValue(AutoMusicDownloadKey);
}

void UserConfigService::postChangeNotification()
{
    pt::NotificationCenter::defaultCenter().post(UserConfigChangedNotification);
}
