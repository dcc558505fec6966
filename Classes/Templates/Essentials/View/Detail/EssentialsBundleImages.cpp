#include "Templates/Essentials/View/Detail/EssentialsBundleImages.h"

#include "Platform/Core/Bundle.h"

namespace EssentialsBundleImages {

QImage named(const QString &name, const QString &type)
{
    const QString path = pt::Bundle::main().pathForResource(name, type);
    return path.isEmpty() ? QImage() : QImage(path);
}

} // namespace EssentialsBundleImages
