/*
 * Works out where the socket for a data folder lives and checks who is at its other end. The
 * folder is XDG_RUNTIME_DIR when it is an owner-only directory of this user; failing that, it is a
 * "run" folder inside the data folder; failing that, there is none. The socket's name carries the
 * first 16 hex digits of the SHA-256 of the data folder's canonical path, so each data folder gets
 * its own socket. An empty path means there is no usable socket.
 */
#include "App/InstanceSocket.h"

#include "Platform/Core/AppPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace InstanceSocket {

namespace {

// sun_path holds 108 bytes with its terminating NUL.
constexpr qsizetype kMaxSocketPathBytes = sizeof(sockaddr_un::sun_path) - 1;

// The data folder by its real name, so that every way of naming it leads to one socket.
QString canonicalHome(const QString &dataHome)
{
    const QString canonical = QFileInfo(dataHome).canonicalFilePath();
    // canonicalFilePath is empty when the folder does not exist yet; the cleaned absolute path
    // then stands in, with links left unresolved.
    return canonical.isEmpty() ? QDir::cleanPath(QDir(dataHome).absolutePath()) : canonical;
}

} // namespace

bool isPrivateFolder(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    // lstat refuses a link even when it points at a directory; a zero mask of 077 means neither
    // group nor others have any permission bits.
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

QString folder(const QString &dataHome)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime))
        return QDir::cleanPath(runtime);
    const QString own = QDir(canonicalHome(dataHome)).filePath(QStringLiteral("run"));
    // Whatever ensureDirectory manages, the check that follows decides whether the folder is used.
    pt::AppPaths::ensureDirectory(own);
    return isPrivateFolder(own) ? QDir::cleanPath(own) : QString();
}

QString path(const QString &dataHome)
{
    const QString base = folder(dataHome);
    if (base.isEmpty())
        return {};
    const QByteArray digest =
        QCryptographicHash::hash(canonicalHome(dataHome).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    const QString socket =
        QDir(base).filePath(QStringLiteral("pulsetide-%1.socket").arg(QLatin1String(digest)));
    // A name too long for sun_path gives an empty result rather than a shortened path, which would
    // name a different socket.
    return QFile::encodeName(socket).size() <= kMaxSocketPathBytes ? socket : QString();
}

bool peerIsThisUser(qintptr socketDescriptor)
{
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    // A failed call, or one that returns fewer bytes than expected, answers false.
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof(credentials))
        return false;
    return credentials.uid == ::geteuid();
}

} // namespace InstanceSocket
