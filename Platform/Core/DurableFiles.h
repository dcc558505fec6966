#pragma once

#include <QString>

class QFileDevice;

namespace pt {

// Making what was written survive a power cut, not just a crash of the process: the kernel
// keeps written pages and renames in memory until it is asked to put them on disk.
namespace DurableFiles {

// Flushes the file's buffer and its data to disk; false when either fails.
bool syncFile(QFileDevice &file);
// Puts the folder's entries (a file renamed into it, say) on disk.
bool syncDirectory(const QString &path);

} // namespace DurableFiles

} // namespace pt
