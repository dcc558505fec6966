/*
 * Hands each named image request to the shared pt::BundleImages cache and returns its result.
 */
#include "Templates/Essentials/View/Detail/EssentialsBundleImages.h"

#include "Platform/Core/BundleImages.h"

namespace EssentialsBundleImages {

QImage named(const QString &name, const QString &type)
{
    return pt::BundleImages::shared().image(name, type);
}

} // namespace EssentialsBundleImages
