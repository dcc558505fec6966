/*
 * The loader is given a function rather than a number, so each read of the limit sees the
 * configuration as it stands at that moment.
 */
#include "App/AppImageLimit.h"

#include "Platform/Net/ImageLoader/ImageLoader.h"
#include "Services/Config/ConfigService.h"

namespace AppImageLimit {

qint64 maxBodyBytes()
{
    const auto config = ConfigService::shared().config();
    // Before the configuration loads, 0 is returned.
    if (!config)
        return 0;
    return config->bytesSettingForMegabytesKey(QStringLiteral("image_max_body_megabytes"))
        .value_or(0);
}

void install()
{
    pt::ImageLoader::shared().setMaxBodyBytes(&maxBodyBytes);
}

} // namespace AppImageLimit
