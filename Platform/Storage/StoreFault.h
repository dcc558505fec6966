#pragma once

#include "Platform/Core/Error.h"

namespace pt {

// Whether an SQLite error says the store itself takes no writes now (a read-only file or
// folder, a full disk, an I/O error, a journal that cannot be made, a lock held too long), as
// opposed to a row it refuses (a constraint, a type). The first may pass once the disk is
// freed or writable again; the second fails the same way every time.
bool isStoreFault(const Error &error);

} // namespace pt
