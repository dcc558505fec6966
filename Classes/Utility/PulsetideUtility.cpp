/*
 * Names the Documents and Downloads folders as file URLs, creates folders, sets and reads the
 * backup-exclusion extended attribute, formats durations and forwards work to the main thread. The
 * folder helpers chain: Downloads is built from the Documents URL, so each answers empty when
 * Documents cannot be named.
 */
#include "Utility/PulsetideUtility.h"

#include "Platform/Core/AppPaths.h"
#include "Platform/Core/Dispatch.h"
#include "Platform/Core/Logging.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/xattr.h>

namespace PulsetideUtility {

QUrl applicationDocumentsDirectory()
{
    const QString documents = pt::AppPaths::documents();
    if (documents.isEmpty())
        return {};
    return QUrl::fromLocalFile(documents);
}

QUrl applicationDocumentsDirectoryWithSubdirectoryName(const QString &name)
{
    const QUrl documents = applicationDocumentsDirectory();
    if (documents.isEmpty())
        return {};
    return QUrl::fromLocalFile(QDir(documents.toLocalFile()).filePath(name));
}

QUrl downloadDirectory()
{
    return applicationDocumentsDirectoryWithSubdirectoryName(QStringLiteral("Downloads"));
}

bool createDirectoryPathIfMissing(const QUrl &folder)
{
    const QString path = folder.toLocalFile();
    // A URL that is empty or not a local file has no path; it is refused with a log line.
    if (path.isEmpty()) {
        pt::SystemLog::write(
            QStringLiteral("ERROR: no local folder in \"%1\"").arg(folder.toDisplayString()));
        return false;
    }
    std::error_code error;
    const std::filesystem::path fsPath(path.toStdString());
    std::filesystem::create_directories(fsPath, error);
    // Success needs both no error and a directory at the path, so an existing folder passes as
    // well.
    if (!error && std::filesystem::is_directory(fsPath, error))
        return true;
    // create_directories reports no error when a file already stands at the path.
    const QString reason =
        error ? QString::fromStdString(error.message()) : QStringLiteral("a file is in the way");
    pt::SystemLog::write(
        QStringLiteral("ERROR: could not create folder \"%1\": %2").arg(path, reason));
    return false;
}

bool addSkipBackupAttributeToItemAtURL(const QUrl &item)
{
    const QString path = item.toLocalFile();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return false;
    const QByteArray nativePath = QFile::encodeName(path);
    // The value is written without its terminating zero. Flags 0 create the attribute or replace
    // an earlier value.
    const size_t valueLength = std::strlen(BackupAttributeExcludedValue);
    if (::setxattr(nativePath.constData(), BackupAttributeName, BackupAttributeExcludedValue,
                   valueLength, 0) == 0) {
        return true;
    }
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    pt::SystemLog::write(
        QStringLiteral("Error excluding %1 from backup %2").arg(info.fileName(), reason));
    return false;
}

bool isExcludedFromBackup(const QUrl &item)
{
    const QByteArray nativePath = QFile::encodeName(item.toLocalFile());
    char value[16] = {};
    // At most 15 bytes are read, so the zeroed buffer stays terminated. A missing attribute or
    // file gives -1 and thus false.
    const ssize_t length =
        ::getxattr(nativePath.constData(), BackupAttributeName, value, sizeof(value) - 1);
    return length >= 0 && qstrcmp(value, BackupAttributeExcludedValue) == 0;
}

QString formattedDurationShowZeroSeconds(uint seconds, bool showZeroSeconds)
{
    if (seconds == 0 && !showZeroSeconds)
        return {};
    // Example: 125 gives "2:05", 3725 gives "62:05", and 0 with showZeroSeconds set gives "0:00".
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString formattedDuration(uint seconds)
{
    return formattedDurationShowZeroSeconds(seconds, false);
}

void pt_executeOnMainThread(const std::function<void()> &block)
{
    // An empty callable returns at once, without waiting on the main thread.
    if (!block)
        return;
    pt::pt_executeOnMainThread(block);
}

} // namespace PulsetideUtility
