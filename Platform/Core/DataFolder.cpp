#include "Platform/Core/DataFolder.h"

#include "Platform/Core/Logging.h"
#include "Platform/Core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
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

// The member's user private group: named like the member, the member's primary group, and
// no one else listed in it. Debian makes one per user and then a umask of 002, so folders the
// member made are group-writable without anyone else gaining anything.
bool isPrivateGroup(gid_t gid)
{
    const passwd *user = ::getpwuid(::geteuid());
    if (!user || user->pw_gid != gid)
        return false;
    const QByteArray name(user->pw_name);
    const group *entry = ::getgrgid(gid);
    if (!entry || name != entry->gr_name)
        return false;
    for (char **member = entry->gr_mem; *member; ++member) {
        if (name != *member)
            return false;
    }
    return true;
}

// Who besides the member can change the folder's entries; empty when nobody can.
QString writableByOthers(const struct stat &info)
{
    if (info.st_mode & S_IWOTH)
        return QStringLiteral("every user");
    if ((info.st_mode & S_IWGRP) && !isPrivateGroup(info.st_gid)) {
        const group *entry = ::getgrgid(info.st_gid);
        return QStringLiteral("the group %1")
            .arg(entry ? QString::fromLocal8Bit(entry->gr_name) : QString::number(info.st_gid));
    }
    return {};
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
            const QString others = writableByOthers(info);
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

} // namespace

Result<QString> claim(const QString &path)
{
    const QString given = QDir::cleanPath(QDir(path).absolutePath());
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
    const QString others = writableByOthers(info);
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
    // The folder itself keeps everyone else out now; an entry left wider is only reported.
    if (auto failure = PrivateFiles::restrictContents(folder))
        qCWarning(lcCore).noquote()
            << "Not all of the data folder could be narrowed:" << failure->message;
    return folder;
}

} // namespace pt::DataFolder
