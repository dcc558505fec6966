#include "Platform/Core/DataFolder.h"

#include "Platform/Core/Logging.h"
#include "Platform/Core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace pt::DataFolder {

namespace {

const QString kDomain = QStringLiteral("data-folder");

Error refusal(const QString &folder, const QString &why)
{
    return Error{kDomain, EPERM, QStringLiteral("the data folder %1 %2").arg(folder, why)};
}

QString octal(mode_t mode)
{
    return QStringLiteral("0%1").arg(mode & 07777, 3, 8, QLatin1Char('0'));
}

// Whether another account has the group as its primary group: its members need not be
// listed in the group at all.
bool isAnotherAccountsPrimaryGroup(gid_t gid, uid_t member)
{
    bool found = false;
    ::setpwent();
    while (const passwd *account = ::getpwent()) {
        if (account->pw_gid == gid && account->pw_uid != member) {
            found = true;
            break;
        }
    }
    ::endpwent();
    return found;
}

// The member's user private group: named like the member, the member's primary group, and
// no one else in it, neither listed nor as their own primary group. Debian makes one per user
// and then a umask of 002, so folders the member made are group-writable without anyone else
// gaining anything.
bool isPrivateGroup(gid_t gid)
{
    const passwd *user = ::getpwuid(::geteuid());
    if (!user || user->pw_gid != gid)
        return false;
    const QByteArray name(user->pw_name);
    const uid_t member = user->pw_uid;
    const group *entry = ::getgrgid(gid);
    if (!entry || name != entry->gr_name)
        return false;
    for (char **listed = entry->gr_mem; *listed; ++listed) {
        if (name != *listed)
            return false;
    }
    return !isAnotherAccountsPrimaryGroup(gid, member);
}

QString groupName(gid_t gid)
{
    const group *entry = ::getgrgid(gid);
    return entry ? QString::fromLocal8Bit(entry->gr_name) : QString::number(gid);
}

QString userName(uid_t uid)
{
    const passwd *entry = ::getpwuid(uid);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

// Who besides the member an extended access list entry of the folder lets write it; empty
// when none does. The entries live in the "system.posix_acl_access" attribute: a version word,
// then per entry a tag, its permissions and the user or group it names (little endian). The
// mask entry caps what the named entries and the owning group grant.
QString writableThroughAccessList(const QString &folder)
{
    const QByteArray name = QFile::encodeName(folder);
    char buffer[4096];
    const ssize_t size =
        ::lgetxattr(name.constData(), "system.posix_acl_access", buffer, sizeof buffer);
    constexpr qsizetype kHeader = 4;
    constexpr qsizetype kEntry = 8;
    if (size < kHeader + kEntry)
        return {};
    const auto word16 = [&buffer](qsizetype at) {
        return quint16(uchar(buffer[at]) | uchar(buffer[at + 1]) << 8);
    };
    const auto word32 = [&buffer](qsizetype at) {
        return quint32(uchar(buffer[at])) | quint32(uchar(buffer[at + 1])) << 8 |
               quint32(uchar(buffer[at + 2])) << 16 | quint32(uchar(buffer[at + 3])) << 24;
    };
    constexpr quint16 kNamedUser = 0x02;
    constexpr quint16 kNamedGroup = 0x08;
    constexpr quint16 kMask = 0x10;
    constexpr quint16 kWrite = 0x02;
    quint16 mask = 0x07;
    for (qsizetype at = kHeader; at + kEntry <= size; at += kEntry) {
        if (word16(at) == kMask)
            mask = word16(at + 2);
    }
    const uid_t member = ::geteuid();
    for (qsizetype at = kHeader; at + kEntry <= size; at += kEntry) {
        const quint16 tag = word16(at);
        if (!(word16(at + 2) & mask & kWrite))
            continue;
        const quint32 id = word32(at + 4);
        // Root can write anything anyway: an entry for root gives nobody anything.
        if (tag == kNamedUser && id != member && id != 0)
            return QStringLiteral("the user %1 (an access list entry)").arg(userName(uid_t(id)));
        if (tag == kNamedGroup && !isPrivateGroup(gid_t(id)))
            return QStringLiteral("the group %1 (an access list entry)").arg(groupName(gid_t(id)));
    }
    return {};
}

// Who besides the member can change the folder's entries; empty when nobody can.
QString writableByOthers(const QString &folder, const struct stat &info)
{
    if (info.st_mode & S_IWOTH)
        return QStringLiteral("every user");
    // With an access list the group bits show its mask, so they still tell whether the
    // owning group may write.
    if ((info.st_mode & S_IWGRP) && !isPrivateGroup(info.st_gid))
        return QStringLiteral("the group %1").arg(groupName(info.st_gid));
    return writableThroughAccessList(folder);
}

// In a user namespace (a Flatpak or container sandbox) every owner the namespace does not map,
// root among them, shows as the overflow uid: a parent so owned cannot be told from root's, and
// refusing it would refuse every data folder in the sandbox.
bool isUnmappedOwner(uid_t uid)
{
    static const std::optional<uid_t> overflow = []() -> std::optional<uid_t> {
        QFile map(QStringLiteral("/proc/self/uid_map"));
        if (!map.open(QIODevice::ReadOnly) ||
            map.readAll().simplified() == QByteArrayLiteral("0 0 4294967295"))
            return std::nullopt; // the first namespace: every owner is who it says
        QFile overflowUid(QStringLiteral("/proc/sys/kernel/overflowuid"));
        bool ok = false;
        const uint value =
            overflowUid.open(QIODevice::ReadOnly) ? overflowUid.readAll().trimmed().toUInt(&ok) : 0;
        return ok ? std::optional(uid_t(value)) : std::nullopt;
    }();
    return overflow && uid == *overflow;
}

// Whoever can write a parent can rename the folder away and put one of their own in its
// place; the sticky bit (as on /tmp) keeps them to their own entries, but not the parent's
// owner, who may also make it writable at will.
std::optional<Error> checkParents(const QString &folder, const QString &named)
{
    for (QString parent = QFileInfo(folder).path(); parent != folder;) {
        struct stat info = {};
        if (::lstat(QFile::encodeName(parent).constData(), &info) != 0)
            return refusal(named, QStringLiteral("cannot be checked: %1: %2")
                                      .arg(parent, QString::fromLocal8Bit(std::strerror(errno))));
        if (info.st_uid != 0 && info.st_uid != ::geteuid() && !isUnmappedOwner(info.st_uid)) {
            return refusal(named, QStringLiteral("can be replaced by other users: %1 belongs "
                                                 "to another user (uid %2)")
                                      .arg(parent)
                                      .arg(info.st_uid));
        }
        if (!(info.st_mode & S_ISVTX)) {
            const QString others = writableByOthers(parent, info);
            if (!others.isEmpty()) {
                return refusal(named, QStringLiteral("can be replaced by other users: %1 can "
                                                     "be written by %2 (mode %3)")
                                          .arg(parent, others, octal(info.st_mode)));
            }
        }
        const QString above = QFileInfo(parent).path();
        if (above == parent)
            break;
        parent = above;
    }
    return std::nullopt;
}

// A link on the way to the folder is followed only when the member or root made it: another
// user's link can lead anywhere the member can write (their home, say), and would have us
// narrow and fill a folder of the member's that was never meant for this. Walks the path as
// the kernel resolves it, each link's own target included, up to the first missing entry.
std::optional<Error> checkLinks(const QString &given)
{
    QStringList pending = given.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString resolved; // a real path without links; empty for the root
    int links = 0;
    while (!pending.isEmpty()) {
        const QString part = pending.takeFirst();
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            resolved.truncate(std::max<qsizetype>(0, resolved.lastIndexOf(QLatin1Char('/'))));
            continue;
        }
        const QString next = resolved + QLatin1Char('/') + part;
        const QByteArray name = QFile::encodeName(next);
        struct stat info = {};
        if (::lstat(name.constData(), &info) != 0)
            return std::nullopt; // made below, as the member's own, or refused there
        if (!S_ISLNK(info.st_mode)) {
            resolved = next;
            continue;
        }
        if (info.st_uid != 0 && info.st_uid != ::geteuid() && !isUnmappedOwner(info.st_uid)) {
            return refusal(given, QStringLiteral("is reached through a link that belongs to "
                                                 "another user (uid %1): %2; use a folder of "
                                                 "your own")
                                      .arg(info.st_uid)
                                      .arg(next));
        }
        if (++links > 40)
            return refusal(given, QStringLiteral("is reached through too many links"));
        QByteArray target(qsizetype(info.st_size > 0 ? info.st_size : PATH_MAX) + 1, '\0');
        const ssize_t length = ::readlink(name.constData(), target.data(), size_t(target.size()));
        if (length < 0 || length >= target.size())
            return refusal(given, QStringLiteral("cannot be checked: %1 cannot be read").arg(next));
        target.truncate(length);
        const QString to = QFile::decodeName(target);
        if (to.startsWith(QLatin1Char('/')))
            resolved.clear();
        pending = to.split(QLatin1Char('/'), Qt::SkipEmptyParts) + pending;
    }
    return std::nullopt;
}

// Whether the folder holds this application's data already (its database or its options):
// only then is everything in it the member's data of ours, to be narrowed with it.
bool holdsApplicationData(const QString &folder, const QStringList &applicationFiles)
{
    const QDir dir(folder);
    return std::any_of(
        applicationFiles.begin(), applicationFiles.end(),
        [&dir](const QString &file) { return QFileInfo::exists(dir.filePath(file)); });
}

} // namespace

Result<QString> claim(const QString &path, const QStringList &applicationFiles)
{
    const QString given = QDir::cleanPath(QDir(path).absolutePath());
    if (auto link = checkLinks(given))
        return *link;
    if (!QFileInfo::exists(given) && !PrivateFiles::ensureDirectory(given)) {
        return refusal(
            given,
            QStringLiteral("cannot be made: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    // From here on the folder is named by its real path: a link on the way was followed once,
    // and whoever owns it can no longer point us elsewhere.
    const QString folder = QFileInfo(given).canonicalFilePath();
    struct stat info = {};
    if (folder.isEmpty() || ::lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return refusal(given, QStringLiteral("cannot be found"));
    const QString named = folder == given ? given : QStringLiteral("%1 (%2)").arg(given, folder);
    if (!S_ISDIR(info.st_mode))
        return refusal(named, QStringLiteral("is not a folder"));
    if (info.st_uid != ::geteuid()) {
        return refusal(named, QStringLiteral("belongs to another user (uid %1); use a folder of "
                                             "your own")
                                  .arg(info.st_uid));
    }
    const QString others = writableByOthers(folder, info);
    if (!others.isEmpty()) {
        return refusal(named, QStringLiteral("can be written by %1 (mode %2); make it yours "
                                             "alone (chmod 700) or use another")
                                  .arg(others, octal(info.st_mode)));
    }
    if (auto parents = checkParents(folder, named))
        return *parents;

    if ((info.st_mode & 077) == 0)
        return folder;
    // It was open to others (an earlier version, or a folder reached through a link, kept
    // 0755): what it holds was readable too.
    if (auto failure = PrivateFiles::restrictDirectory(folder))
        return refusal(named, QStringLiteral("cannot be made private: %1").arg(failure->message));
    // What the member keeps in a folder given by mistake (their home, say) is not ours to
    // narrow: the folder itself keeps everyone else out of our files now.
    if (!holdsApplicationData(folder, applicationFiles)) {
        if (!QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                  QDir::System)) {
            qCWarning(lcCore).noquote()
                << "The data folder" << named
                << "was open to others and holds no data of this application yet: only the "
                   "folder itself was made private, not what is in it";
        }
        return folder;
    }
    // The folder itself keeps everyone else out now; an entry left wider is only reported.
    if (auto failure = PrivateFiles::restrictContents(folder))
        qCWarning(lcCore).noquote()
            << "Not all of the data folder could be narrowed:" << failure->message;
    return folder;
}

} // namespace pt::DataFolder
