// The brand file "customer" as the brand service maps it, with its colours; the brand survives
// a round trip through JSON.

#include "FuzzSupport.h"
#include "Platform/Core/CssColor.h"
#include "Services/Brand/Brand.h"

#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto json = fuzz::jsonObject(data, size);
    if (!json)
        return 0;
    auto brand = pt::JsonMapper::fromJson<Brand>(*json);
    if (!brand)
        return 0;
    brand.value().configLayer();
    for (const auto &color :
         {brand.value().theme.primaryColor, brand.value().theme.secondaryColor}) {
        if (color.isValid())
            PT_FUZZ_CHECK(pt::CssColor::parse(pt::CssColor::format(color)).has_value());
    }
    fuzz::checkRoundTrip(brand.value());
    return 0;
}
