#include "Platform/Core/ImageSource.h"

#include <mutex>

namespace pt {

namespace {
std::mutex g_sourceMutex;              // guards g_source; set at start-up, read by views
std::shared_ptr<ImageSource> g_source; // the shared image source
} // namespace

ImageSource *ImageSource::shared()
{
    std::lock_guard lock(g_sourceMutex);
    return g_source.get();
}

void ImageSource::setShared(std::shared_ptr<ImageSource> source)
{
    std::lock_guard lock(g_sourceMutex);
    g_source = std::move(source);
}

} // namespace pt
