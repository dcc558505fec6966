/*
 * Forces a written file's data, or a folder's entries, from kernel memory onto disk with fsync,
 * answering false when any step fails.
 */
#include "Platform/Core/DurableFiles.h"

#include <QFile>
#include <QFileDevice>
#include <fcntl.h>
#include <unistd.h>

namespace pt::DurableFiles {

bool syncFile(QFileDevice &file)
{
    // flush() first hands Qt's buffered bytes to the descriptor, which fsync alone would miss.
    return file.flush() && ::fsync(file.handle()) == 0;
}

bool syncDirectory(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace pt::DurableFiles
