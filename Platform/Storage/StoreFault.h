#pragma once

#include "Platform/Core/Error.h"

namespace pt {

// Whether an SQLite error is the device's doing: the store takes no writes now (a read-only
// file or folder, a full disk, an I/O error, a journal that cannot be made, a lock held too
// long) or its file is damaged, as opposed to a row it refuses (a constraint, a type). The
// first may pass once the disk is freed or writable again, and is nothing the member's input
// caused; the second fails the same way every time.
bool isStoreFault(const Error &error);

} // namespace pt
