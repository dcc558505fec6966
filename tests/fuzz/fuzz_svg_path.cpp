// The path data of the back indicator's picture: whatever is kept stays in range.

#include "FuzzSupport.h"
#include "Services/Brand/SvgPathData.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QPainterPath path = SvgPathData::parse(fuzz::text(data, size));
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        PT_FUZZ_CHECK(std::isfinite(element.x) && std::isfinite(element.y));
    }
    path.boundingRect();
    return 0;
}
