#include "App/AppImageLimit.h"

#include "Platform/Net/ImageLoader/ImageLoader.h"
#include "Services/Config/ConfigService.h"

namespace AppImageLimit {

qint64 maxBodyBytes()
{
    const auto config = ConfigService::shared().config();
    const std::optional<qint64> megabytes =
        config ? config->intSettingForKey(QStringLiteral("image_max_body_megabytes"))
               : std::nullopt;
    if (!megabytes || *megabytes <= 0)
        return 0;
    return std::min(*megabytes, kLargestMegabytes) * 1024 * 1024;
}

void install()
{
    pt::ImageLoader::shared().setMaxBodyBytes(&maxBodyBytes);
}

} // namespace AppImageLimit
