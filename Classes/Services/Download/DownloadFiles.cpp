#include "Services/Download/DownloadFiles.h"

#include "Platform/Core/AppPaths.h"
#include "Services/Playlist/TrackURL.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <sys/xattr.h>

namespace DownloadFiles {

QString safeExtension(const QUrl &url)
{
    const QString path = url.path(QUrl::FullyDecoded);
    const QString last = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    const QString extension = last.mid(dot + 1);
    if (extension.isEmpty() || extension.size() > kMaximumExtensionLength)
        return {};
    for (const QChar c : extension) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.isNull() ||
            c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return {};
    }
    return extension;
}

QString fileNameForUrl(const QUrl &url)
{
    const QByteArray digest =
        QCryptographicHash::hash(TrackURL::canonicalText(url).toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex()) + QLatin1Char('.') + safeExtension(url);
}

QString downloadDirectory()
{
    return QDir(pt::AppPaths::documents()).filePath(QStringLiteral("Downloads"));
}

bool createDirectoryPathIfMissing(const QString &path)
{
    return QDir().mkpath(path);
}

bool addSkipBackupAttribute(const QString &path)
{
    static const char kName[] = "user.xdg.robots.backup";
    static const char kValue[] = "true";
    const QByteArray native = QFile::encodeName(path);
    return ::setxattr(native.constData(), kName, kValue, sizeof(kValue) - 1, 0) == 0;
}

} // namespace DownloadFiles
