#include "Platform/Core/PrivateFiles.h"

#include <QDir>
#include <QFileDevice>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pt::PrivateFiles {

namespace {

constexpr mode_t kFolderMode = S_IRWXU;
constexpr mode_t kFileMode = S_IRUSR | S_IWUSR;

bool isDirectory(const QByteArray &path)
{
    struct stat info = {};
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

bool ensureDirectory(const QString &dir)
{
    if (dir.isEmpty())
        return false;
    const QString absolute = QDir::cleanPath(QDir(dir).absolutePath());
    // Walk down from the root and make what is missing: mkdir applies the umask only by
    // taking bits away, and 0700 has none that 022 or 077 would take.
    qsizetype next = 1;
    while (next <= absolute.size()) {
        qsizetype slash = absolute.indexOf(QLatin1Char('/'), next);
        if (slash < 0)
            slash = absolute.size();
        const QByteArray part = QFile::encodeName(absolute.left(slash));
        if (!isDirectory(part) && ::mkdir(part.constData(), kFolderMode) != 0 && errno != EEXIST)
            return false;
        next = slash + 1;
    }
    return isDirectory(QFile::encodeName(absolute));
}

bool restrictDirectory(const QString &dir)
{
    const QByteArray path = QFile::encodeName(dir);
    struct stat info = {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    if ((info.st_mode & 07777) == kFolderMode)
        return true;
    return ::chmod(path.constData(), kFolderMode) == 0;
}

bool prepareFile(const QString &path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CREAT | O_CLOEXEC, kFileMode);
    if (fd < 0)
        return false;
    struct stat info = {};
    bool narrow = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // Only ever narrowed: a file the member write-protected stays so, and is refused as such.
    const mode_t mode = info.st_mode & kFileMode;
    if (narrow && (info.st_mode & 07777) != mode)
        narrow = ::fchmod(fd, mode) == 0;
    ::close(fd);
    return narrow;
}

bool restrictOpenFile(const QFileDevice &file)
{
    const int fd = file.handle();
    return fd >= 0 && ::fchmod(fd, kFileMode) == 0;
}

} // namespace pt::PrivateFiles
