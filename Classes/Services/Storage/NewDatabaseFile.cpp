#include "Services/Storage/NewDatabaseFile.h"

#include "Platform/Storage/StorageLogging.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemMessage(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// What lies at the path, read without following a link.
struct Entry
{
    bool missing = false;
    bool ownRegularFile = false; // a writable regular file of this user's
    qint64 size = 0;
};

Entry entryAt(const QByteArray &path)
{
    Entry entry;
    struct stat info
    {
    };
    if (::lstat(path.constData(), &info) != 0) {
        entry.missing = errno == ENOENT;
        return entry;
    }
    entry.ownRegularFile =
        S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & S_IWUSR);
    entry.size = qint64(info.st_size);
    return entry;
}

bool emptyOrMissing(const QByteArray &path)
{
    const Entry entry = entryAt(path);
    return entry.missing || (entry.ownRegularFile && entry.size == 0);
}

// The file's bytes are the image's first ones, and fewer of them.
bool isShorterCopyOf(const QByteArray &path, qint64 size, const QByteArray &image)
{
    if (size >= image.size())
        return false;
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.read(size);
    return bytes.size() == size && image.startsWith(bytes);
}

std::optional<QString> writeWhole(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        return systemMessage(errno);
    const auto failed = [fd, &path](int code) {
        ::close(fd);
        ::unlink(path.constData());
        return systemMessage(code);
    };
    // The mode whatever the umask; the database's journal takes it over.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
        return failed(errno);
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failed(errno);
        }
        written += n;
    }
    // On disk before the rename: a power cut must not leave the name on a file without its
    // pages.
    if (::fdatasync(fd) != 0)
        return failed(errno);
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(path.constData());
        return systemMessage(code);
    }
    return std::nullopt;
}

} // namespace

namespace NewDatabaseFile {

InstallOutcome installIfNew(const QString &path, const DatabaseImage &image)
{
    const QByteArray target = QFile::encodeName(path);
    const Entry existing = entryAt(target);
    if (!existing.missing && !existing.ownRegularFile)
        return {};
    // A journal with content holds pages SQLite must put back first: its recovery decides.
    if (!emptyOrMissing(target + "-journal") || !emptyOrMissing(target + "-wal"))
        return {};
    // Every database holds at least the pages of its first schema, and none ever shrinks:
    // most starts end here without making the image.
    if (existing.size >= image.size)
        return {};
    const QByteArray bytes = image.bytes ? image.bytes() : QByteArray();
    if (bytes.isEmpty() || bytes.size() != image.size)
        return {false, QStringLiteral("the schema image is damaged")};
    if (existing.size > 0 && !isShorterCopyOf(target, existing.size, bytes))
        return {};

    // A fixed name beside the database: what a start stopped mid-copy left is replaced.
    const QByteArray staging = target + ".new";
    if (::unlink(staging.constData()) != 0 && errno != ENOENT)
        return {false, QStringLiteral("cannot remove %1: %2")
                           .arg(QFile::decodeName(staging), systemMessage(errno))};
    if (const auto failure = writeWhole(staging, bytes))
        return {false,
                QStringLiteral("cannot write %1: %2").arg(QFile::decodeName(staging), *failure)};
    if (::rename(staging.constData(), target.constData()) != 0) {
        const int code = errno;
        ::unlink(staging.constData());
        return {false, QStringLiteral("cannot rename %1 into place: %2")
                           .arg(QFile::decodeName(staging), systemMessage(code))};
    }
    // The folder is not synced here: before the member stores anything, SQLite makes a journal
    // beside the database and syncs the folder with it, the new name included. A power cut
    // before that loses an empty database, which the next start makes again.
    return {true, std::nullopt};
}

} // namespace NewDatabaseFile
