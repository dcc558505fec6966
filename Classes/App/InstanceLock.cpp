#include "App/InstanceLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An owner removing the file on its way out may leave us holding the lock of a name that is
// gone: then the name is opened again.
constexpr int kAttempts = 3;

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

InstanceLock::InstanceLock(QString path) : m_path(std::move(path)) {}

InstanceLock::~InstanceLock()
{
    if (m_fd < 0)
        return;
    // Removed while still held, so a later instance never finds the name free but locked.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
}

InstanceLock::Outcome InstanceLock::tryLock()
{
    if (m_fd >= 0)
        return Outcome::Locked;
    const QByteArray path = QFile::encodeName(m_path);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Read-only: nothing is written, and a file the member write-protected still locks.
        const int fd = ::open(path.constData(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                              S_IRUSR | S_IWUSR);
        if (fd < 0)
            return errno == EACCES || errno == EPERM || errno == ELOOP ? Outcome::PermissionDenied
                                                                        : Outcome::Failed;
        struct stat opened = {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid()) {
            ::close(fd);
            return Outcome::PermissionDenied;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            return error == EWOULDBLOCK ? Outcome::HeldElsewhere : Outcome::Failed;
        }
        struct stat named = {};
        if (::lstat(path.constData(), &named) == 0 && sameFile(opened, named)) {
            // Only ever narrowed, to the member alone.
            const mode_t mode = opened.st_mode & (S_IRUSR | S_IWUSR);
            if ((opened.st_mode & 07777) != mode)
                ::fchmod(fd, mode);
            m_fd = fd;
            return Outcome::Locked;
        }
        ::close(fd);
    }
    return Outcome::Failed;
}
