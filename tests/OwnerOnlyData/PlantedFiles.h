#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>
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
