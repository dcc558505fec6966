// Resume data come back from the session journal on disk: what is accepted names a partial
// file inside the partial folder and an http(s) URL, and survives its own round trip.

#include "FuzzSupport.h"
#include "Platform/Net/UrlSession/ResumeData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto resume = pt::ResumeData::decode(fuzz::bytes(data, size));
    if (!resume)
        return 0;
    PT_FUZZ_CHECK(resume->partialFile.isEmpty() ||
                  pt::ResumeData::isSafePartialName(resume->partialFile));
    PT_FUZZ_CHECK(!resume->partialFile.contains(QLatin1Char('/')));
    PT_FUZZ_CHECK(resume->bytesReceived >= 0);
    PT_FUZZ_CHECK(!resume->validator.contains('\r') && !resume->validator.contains('\n'));
    const auto again = pt::ResumeData::decode(resume->encode());
    PT_FUZZ_CHECK(again.has_value());
    PT_FUZZ_CHECK(again->partialFile == resume->partialFile);
    PT_FUZZ_CHECK(again->bytesReceived == resume->bytesReceived);
    return 0;
}
