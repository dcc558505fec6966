// Dates as the server and the database give them: what is accepted is written back and read
// again as the same instant.

#include "FuzzSupport.h"
#include "Platform/Core/Iso8601.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto parsed = pt::Iso8601::parse(fuzz::text(data, size));
    if (!parsed)
        return 0;
    const QString written = pt::Iso8601::format(*parsed);
    PT_FUZZ_CHECK(!written.isEmpty());
    const auto again = pt::Iso8601::parse(written);
    PT_FUZZ_CHECK(again.has_value());
    PT_FUZZ_CHECK(again->toSecsSinceEpoch() == parsed->toSecsSinceEpoch());
    return 0;
}
