#include "App/InstanceLock.h"

#include "Platform/Core/PrivateFiles.h"

#include <QFile>

#include <cerrno>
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
    if (!m_keepFile)
        ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
}

InstanceLock::Outcome InstanceLock::tryLock()
{
    if (m_fd >= 0)
        return Outcome::Locked;
    const QByteArray path = QFile::encodeName(m_path);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        bool made = false;
        const auto opened = pt::PrivateFiles::openLockFile(m_path, &made);
        if (!opened) {
            // A link, a FIFO or another user's file in its place is not ours to lock.
            const int code = opened.error().code;
            return code == EACCES || code == EPERM || code == ELOOP || code == EINVAL
                       ? Outcome::PermissionDenied
                       : Outcome::Failed;
        }
        const int fd = opened.value();
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            return error == EWOULDBLOCK ? Outcome::HeldElsewhere : Outcome::Failed;
        }
        struct stat locked = {};
        struct stat named = {};
        if (::fstat(fd, &locked) == 0 && ::lstat(path.constData(), &named) == 0 &&
            sameFile(locked, named)) {
            m_fd = fd;
            m_tookOver = !made;
            return Outcome::Locked;
        }
        ::close(fd);
    }
    return Outcome::Failed;
}
