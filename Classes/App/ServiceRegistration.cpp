#include "App/ServiceRegistration.h"

#include "Platform/Core/ImageSource.h"
#include "Platform/Net/ImageLoader/ImageLoader.h"

namespace ServiceRegistration {

void registerAll()
{
    pt::ImageSource::setShared(std::make_shared<pt::ImageLoaderSource>(pt::ImageLoader::shared()));
}

} // namespace ServiceRegistration
