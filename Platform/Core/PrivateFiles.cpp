#include "Platform/Core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pt::PrivateFiles {

namespace {

constexpr mode_t kFolderMode = S_IRWXU;
constexpr mode_t kFileMode = S_IRUSR | S_IWUSR;
// What others may do: narrowing takes these bits away and leaves the owner's.
constexpr mode_t kOthersBits = S_IRWXG | S_IRWXO;

// Closes the descriptor it holds when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { reset(-1); }
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    // Hands the descriptor over: it is no longer closed here.
    void release() { m_fd = -1; }

private:
    int m_fd;
};

Error error(int code, const QString &reason)
{
    return Error{ErrorDomain, code, reason};
}

Error systemError(int code)
{
    if (code == ELOOP)
        return error(code, QStringLiteral("it is a symbolic link"));
    return error(code, QString::fromLocal8Bit(std::strerror(code)));
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

bool isDirectory(const QByteArray &path)
{
    struct stat info = {};
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A file we may keep private data in: a regular file of this user's, known by this one name.
// A second name (a hard link) is a way into the same bytes from elsewhere, as a symbolic
// link is, and one that survives our narrowing of this name's folder.
std::optional<Error> checkOwnFile(const struct stat &info)
{
    if (!S_ISREG(info.st_mode))
        return error(EINVAL, QStringLiteral("it is not a regular file"));
    if (info.st_uid != ::geteuid())
        return error(EPERM, QStringLiteral("it belongs to another user (uid %1)").arg(info.st_uid));
    if (info.st_nlink > 1)
        return error(EMLINK,
                     QStringLiteral("it has other names (%1 hard links)").arg(info.st_nlink));
    return std::nullopt;
}

// Opens a private file, never through a link: made new (0600, O_EXCL, which fails on anything
// in its place, a dangling link included) when `create` and missing. Refused unless it is a
// regular file of this user's; `info` describes it, and `made` (when given) whether this call
// made it.
std::optional<Error> openOwnFile(const QByteArray &name, int access, bool create,
                                 Descriptor &opened, struct stat &info, bool *made = nullptr)
{
    int fd = -1;
    if (create)
        fd = ::open(name.constData(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (made)
        *made = fd >= 0;
    // O_NONBLOCK: a FIFO in the file's place must not hold us up.
    if (!create || (fd < 0 && errno == EEXIST))
        fd = ::open(name.constData(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    opened.reset(fd);
    if (!opened.isValid())
        return systemError(errno);
    if (::fstat(opened.get(), &info) != 0)
        return systemError(errno);
    return checkOwnFile(info);
}

// Narrows everything under the open folder; recurses into subfolders. `path` names the folder
// in errors only.
void restrictUnder(int folder, const QString &path, std::optional<Error> &firstFailure)
{
    const int listing = ::dup(folder);
    DIR *entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!entries) {
        const int code = errno;
        if (listing >= 0)
            ::close(listing);
        if (!firstFailure) {
            firstFailure = error(code, QStringLiteral("%1 cannot be listed: %2")
                                           .arg(path, QString::fromLocal8Bit(std::strerror(code))));
        }
        return;
    }
    const auto failed = [&](const char *name) {
        if (!firstFailure) {
            firstFailure = error(errno, QStringLiteral("%1 cannot be narrowed: %2")
                                            .arg(QDir(path).filePath(QFile::decodeName(name)),
                                                 QString::fromLocal8Bit(std::strerror(errno))));
        }
    };
    while (const dirent *entry = ::readdir(entries)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat info = {};
        if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            failed(name);
            continue;
        }
        // Links are the member's own business (a Downloads folder on another disk, say), and
        // another user's entry is not ours to change.
        if (info.st_uid != ::geteuid() || !(S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)))
            continue;
        // The top folder is ours alone already, so nobody can swap the entry for a link
        // between the look and the change.
        if ((info.st_mode & kOthersBits) != 0 &&
            ::fchmodat(folder, name, (info.st_mode & 07777) & ~kOthersBits, 0) != 0) {
            failed(name);
            continue;
        }
        if (!S_ISDIR(info.st_mode))
            continue;
        const Descriptor child(
            ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!child.isValid()) {
            failed(name);
            continue;
        }
        restrictUnder(child.get(), QDir(path).filePath(QFile::decodeName(name)), firstFailure);
    }
    ::closedir(entries);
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
        const QByteArray part = encoded(absolute.left(slash));
        if (!isDirectory(part) && ::mkdir(part.constData(), kFolderMode) != 0 && errno != EEXIST)
            return false;
        next = slash + 1;
    }
    return isDirectory(encoded(absolute));
}

std::optional<Error> restrictDirectory(const QString &dir)
{
    const Descriptor folder(
        ::open(encoded(dir).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isValid())
        return systemError(errno);
    struct stat info = {};
    if (::fstat(folder.get(), &info) != 0)
        return systemError(errno);
    if (info.st_uid != ::geteuid())
        return error(EPERM, QStringLiteral("it belongs to another user (uid %1)").arg(info.st_uid));
    if ((info.st_mode & 07777) != kFolderMode && ::fchmod(folder.get(), kFolderMode) != 0)
        return systemError(errno);
    return std::nullopt;
}

std::optional<Error> restrictContents(const QString &dir)
{
    const Descriptor folder(
        ::open(encoded(dir).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isValid())
        return systemError(errno);
    std::optional<Error> firstFailure;
    restrictUnder(folder.get(), dir, firstFailure);
    return firstFailure;
}

namespace {

// Opens a file of ours read-only, made new when missing, and narrows it to the member alone.
std::optional<Error> openNarrowed(const QString &path, Descriptor &file, bool *made = nullptr)
{
    struct stat info = {};
    if (auto refused = openOwnFile(encoded(path), O_RDONLY, true, file, info, made))
        return refused;
    // Only ever narrowed: a file the member write-protected stays so, and is refused as such.
    const mode_t mode = info.st_mode & kFileMode;
    if ((info.st_mode & 07777) != mode && ::fchmod(file.get(), mode) != 0) {
        return error(errno, QStringLiteral("it cannot be made private: %1")
                                .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    return std::nullopt;
}

} // namespace

std::optional<Error> prepareFile(const QString &path)
{
    Descriptor file;
    return openNarrowed(path, file);
}

Result<int> openLockFile(const QString &path, bool *made)
{
    Descriptor file;
    if (auto refused = openNarrowed(path, file, made))
        return *refused;
    const int fd = file.get();
    file.release();
    return fd;
}

std::optional<Error> openFile(QFile &file, const QString &path)
{
    Descriptor opened;
    struct stat info = {};
    if (auto refused = openOwnFile(encoded(path), O_RDWR, true, opened, info))
        return refused;
    if (!file.open(opened.get(), QIODevice::ReadWrite, QFileDevice::AutoCloseHandle))
        return error(EIO, file.errorString());
    opened.release();
    return std::nullopt;
}

Result<std::optional<QByteArray>> readFile(const QString &path)
{
    Descriptor file;
    struct stat info = {};
    if (auto refused = openOwnFile(encoded(path), O_RDONLY, false, file, info)) {
        if (refused->code == ENOENT)
            return std::optional<QByteArray>{};
        return *refused;
    }
    QByteArray contents;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return systemError(errno);
        }
        contents.append(buffer, qsizetype(n));
    }
    return std::optional<QByteArray>{std::move(contents)};
}

std::optional<Error> writeFile(const QString &path, const QByteArray &contents)
{
    QByteArray temporary = encoded(path) + ".XXXXXX";
    // mkostemp makes the name with O_CREAT | O_EXCL and mode 0600.
    const Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.isValid())
        return systemError(errno);
    const auto abandon = [&temporary](int code) {
        ::unlink(temporary.constData());
        return systemError(code);
    };
    if (::fchmod(file.get(), kFileMode) != 0)
        return abandon(errno);
    for (qsizetype written = 0; written < contents.size();) {
        const ssize_t n =
            ::write(file.get(), contents.constData() + written, size_t(contents.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return abandon(errno);
        }
        written += n;
    }
    if (::fdatasync(file.get()) != 0)
        return abandon(errno);
    // rename() replaces whatever has the name, a link included, and never writes through it.
    if (::rename(temporary.constData(), encoded(path).constData()) != 0)
        return abandon(errno);
    return std::nullopt;
}

} // namespace pt::PrivateFiles
