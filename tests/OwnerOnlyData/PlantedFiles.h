#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// What another local user leaves in a data folder to reach the member's files elsewhere, and the
// member's files they aim at, whose bytes and modes must come out as they went in.
namespace planted {

// The uid and gid of "nobody": the other user, when the tests run as root.
constexpr uid_t OtherUser = 65534;
constexpr gid_t OtherGroup = 65534;

// The permission bits of a file or folder (not following a link), -1 when it is missing.
inline int modeOf(const QString &path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

inline QString octal(int mode)
{
    return mode < 0 ? QStringLiteral("missing") : QString::number(mode, 8);
}

inline bool setMode(const QString &path, int mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Gives the file or folder (not a link's target) to the other user; only root can.
inline bool giveToOtherUser(const QString &path, bool group = false)
{
    return ::lchown(QFile::encodeName(path).constData(), group ? uid_t(-1) : OtherUser,
                    group ? OtherGroup : gid_t(-1)) == 0;
}

// Makes a file or folder immutable while it lives, so that not even its owner (root included)
// can change its mode: how a narrowing that fails is shown. Not every file system has the
// flag, and only root may set it; isSet() says whether it took.
class Immutable
{
public:
    explicit Immutable(const QString &path) : m_path(path) { m_set = apply(true); }
    ~Immutable()
    {
        if (m_set)
            apply(false);
    }
    Immutable(const Immutable &) = delete;
    Immutable &operator=(const Immutable &) = delete;
    bool isSet() const { return m_set; }

private:
    bool apply(bool on) const
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(),
                              O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QString m_path;
    bool m_set = false;
};

// A file of the member's outside the data folder, which a link planted inside points at.
class Target
{
public:
    Target(const QString &path, const QByteArray &bytes, int mode = 0640)
        : m_path(path), m_bytes(bytes), m_mode(mode)
    {
        m_made = writeBytes(path, bytes) && setMode(path, mode);
    }
    const QString &path() const { return m_path; }
    bool isMade() const { return m_made; }
    // Whether its bytes and mode are as they were made; else why not.
    QString changes() const
    {
        const QByteArray now = readBytes(m_path);
        if (now != m_bytes)
            return QStringLiteral("%1 now holds \"%2\"")
                .arg(m_path, QString::fromUtf8(now.left(80)));
        if (modeOf(m_path) != m_mode)
            return QStringLiteral("%1 is now %2").arg(m_path, octal(modeOf(m_path)));
        return {};
    }

private:
    QString m_path;
    QByteArray m_bytes;
    int m_mode;
    bool m_made = false;
};

} // namespace planted

#define PT_COMPARE_MODE(path, expected)                                                            \
    QVERIFY2(                                                                                      \
        planted::modeOf(path) == (expected),                                                       \
        qPrintable(QStringLiteral("%1 is %2").arg(path, planted::octal(planted::modeOf(path)))))

#define PT_VERIFY_UNCHANGED(target)                                                                \
    do {                                                                                           \
        const QString changed = (target).changes();                                                \
        QVERIFY2(changed.isEmpty(), qPrintable(changed));                                          \
    } while (false)
