// The bundle's SVG picture of the back indicator, read and drawn as start-up draws it.

#include "FuzzSupport.h"
#include "Services/Brand/SvgIcon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QImage image = SvgIcon::render(fuzz::bytes(data, size), QSizeF(22, 22), 2, Qt::red);
    PT_FUZZ_CHECK(image.isNull() || image.size() == QSize(44, 44));
    return 0;
}
