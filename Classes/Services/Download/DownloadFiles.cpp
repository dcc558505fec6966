/*
 * Names and places downloaded track files. A file's name is the SHA-256 of the URL's canonical
 * text plus an extension vetted for use in a local name, and it sits in the app's download
 * directory. The helpers take local paths, convert them to file URLs and pass them to the matching
 * PulsetideUtility call.
 */
#include "Services/Download/DownloadFiles.h"

#include "Services/Playlist/TrackURL.h"
#include "Utility/PulsetideUtility.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStorageInfo>

namespace DownloadFiles {

QString safeExtension(const QUrl &url)
{
    const QString path = url.path(QUrl::FullyDecoded);
    // Takes the last path segment, so "/music/song.mp3" yields "song.mp3".
    const QString last = path.section(QLatin1Char('/'), -1);
    // The last dot decides, so "a.tar.gz" gives "gz". A name without a dot gets no extension.
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    const QString extension = last.mid(dot + 1);
    // "song." gives an empty extension, and one longer than 16 characters is refused.
    if (extension.isEmpty() || extension.size() > kMaximumExtensionLength)
        return {};
    for (const QChar c : extension) {
        // The path is decoded first, so an encoded backslash or control character is checked as
        // the character it stands for.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.isNull() ||
            c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return {};
    }
    return extension;
}

QString fileNameForUrl(const QUrl &url)
{
    // The name depends only on the canonical text, so two spellings of one URL share a file.
    const QByteArray digest =
        QCryptographicHash::hash(TrackURL::canonicalText(url).toUtf8(), QCryptographicHash::Sha256);
    // The digest becomes 64 hex characters. Without a safe extension the name ends in ".".
    return QString::fromLatin1(digest.toHex()) + QLatin1Char('.') + safeExtension(url);
}

QString downloadDirectory()
{
    return PulsetideUtility::downloadDirectory().toLocalFile();
}

bool createDirectoryPathIfMissing(const QString &path)
{
    return PulsetideUtility::createDirectoryPathIfMissing(QUrl::fromLocalFile(path));
}

bool addSkipBackupAttribute(const QString &path)
{
    return PulsetideUtility::addSkipBackupAttributeToItemAtURL(QUrl::fromLocalFile(path));
}

bool hasRoomFor(qint64 bytes)
{
    // bytesAvailable counts what this process may use, which can be less than the free space when
    // quotas apply.
    const QStorageInfo storage(downloadDirectory());
    // A file system we cannot ask about is not called full.
    return !storage.isValid() || storage.bytesAvailable() >= bytes;
}

} // namespace DownloadFiles
