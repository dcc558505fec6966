#include "App/ServiceRegistration.h"

#include "Platform/Core/ImageSource.h"
#include "Platform/Net/ImageLoader/ImageLoader.h"
#include "Services/Download/DownloadService.h"

namespace ServiceRegistration {

void registerAll()
{
    pt::ImageSource::setShared(std::make_shared<pt::ImageLoaderSource>(pt::ImageLoader::shared()));
    // The download service is built on its first call, which comes after the database opens.
    DownloadService::install();
}

} // namespace ServiceRegistration
