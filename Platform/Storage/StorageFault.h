#pragma once

#include "Platform/Core/Error.h"

namespace pt {

// Whether a failed statement of the record layer is the device's doing (a full or read-only
// disk, an I/O error, a file that cannot be opened or is damaged) rather than the values
// written (a constraint the row breaks). What the member can do differs: free space, or
// nothing at all.
bool isDeviceStorageFault(const Error &error);

} // namespace pt
