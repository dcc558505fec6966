#pragma once

#include <QtGlobal>

namespace pt::test {

// AddressSanitizer holds freed memory back (its quarantine) and adds its own: resident memory
// says nothing about the code under test there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kResidentMemoryMeansSomething = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kResidentMemoryMeansSomething = false;
#else
inline constexpr bool kResidentMemoryMeansSomething = true;
#endif
#else
inline constexpr bool kResidentMemoryMeansSomething = true;
#endif

// This process's resident memory now (VmRSS of /proc/self/status); -1 when it cannot be read.
qint64 residentBytes();
// Its highest resident memory since the last resetResidentPeak() (VmHWM): what was held on the
// way, even when it was handed back before the test looked. -1 when it cannot be read.
qint64 residentPeakBytes();
// Starts the peak afresh from the current resident memory; false where the kernel refuses.
bool resetResidentPeak();

} // namespace pt::test
