// The sessions' delegate callbacks of DownloadService. Each runs on the delegate queue of the
// session that reports it.

#include "Platform/Core/DurableFiles.h"
#include "Platform/Net/UrlSession/UrlError.h"
#include "Services/Download/DownloadFiles.h"
#include "Services/Download/DownloadLog.h"
#include "Services/Download/DownloadService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString errorText(const std::optional<pt::Error> &error)
{
    return error ? error->toString() : QStringLiteral("(null)");
}

} // namespace

void DownloadService::didWriteData(pt::UrlSession &, const pt::UrlSessionTaskPtr &task, qint64,
                                   qint64 totalBytesWritten, qint64 totalBytesExpectedToWrite)
{
    const DownloadPtr download = downloadForTask(task);
    const auto replaced =
        m_tables.recordWrite(identifierForURL(task->originalRequestUrl()), download,
                             totalBytesWritten, totalBytesExpectedToWrite);
    if (replaced)
        DownloadLog::somethingIsDifferent(*replaced, totalBytesExpectedToWrite);
}

void DownloadService::didResumeAtOffset(pt::UrlSession &, const pt::UrlSessionTaskPtr &task,
                                        qint64 fileOffset, qint64 expectedTotalBytes)
{
    const DownloadPtr download = downloadForTask(task);
    if (!download)
        return;
    const auto replaced =
        m_tables.recordResume(download->identifier(), fileOffset, expectedTotalBytes);
    if (replaced)
        DownloadLog::somethingIsDifferent(*replaced, expectedTotalBytes);
}

void DownloadService::didFinishDownloadingToFile(pt::UrlSession &,
                                                 const pt::UrlSessionTaskPtr &task,
                                                 const QString &location)
{
    const QString fileName = identifierForURL(task->originalRequestUrl());
    const DownloadPtr download = m_tables.download(fileName, true);
    // A server whose length header is shorter than the body ends the body early, and the
    // transfer looks complete; the catalogue knows better. Such a body never becomes the
    // track: the session removes it, and the completion takes the failure path.
    const qint64 size = QFileInfo(location).size();
    if (download && download->bytes() > 0 && size != qint64(download->bytes())) {
        DownloadLog::sizeDiffers(task->originalRequestUrl(), size, qint64(download->bytes()));
        m_tables.recordRefused(fileName, qint64(download->bytes()));
        std::lock_guard lock(m_refusedMutex);
        m_refused.insert(task.get());
        return;
    }
    const QString folder = DownloadFiles::downloadDirectory();
    DownloadFiles::createDirectoryPathIfMissing(folder);
    const QString destination = QDir(folder).filePath(fileName);
    // A rename within one file system: the file appears under its final name whole or not at
    // all, and one already in place is left as it is.
    QFile body(location);
    if (body.rename(destination)) {
        // The name too must survive a power cut once the row that waited for it is gone.
        pt::DurableFiles::syncDirectory(folder);
    } else {
        DownloadLog::moveError(body.errorString());
    }
    if (QFileInfo::exists(destination))
        m_tables.recordFinished(fileName);
    DownloadFiles::addSkipBackupAttribute(destination);
    removeDownload(download);
}

void DownloadService::didCompleteWithError(pt::UrlSession &session,
                                           const pt::UrlSessionTaskPtr &task,
                                           const std::optional<pt::Error> &reported)
{
    std::optional<pt::Error> error = reported;
    {
        std::lock_guard lock(m_refusedMutex);
        if (m_refused.remove(task.get()) && !error)
            error = pt::UrlError::make(pt::UrlError::BadServerResponse,
                                       QStringLiteral("body size differs from the catalogue"));
    }
    const QString sessionName = nameForSession(session);
    DownloadLog::completed(sessionName, task->originalRequestUrl(), errorText(error));
    const DownloadPtr download = downloadForTask(task);
    if (!error) {
        removeDownload(download);
        return;
    }
    DownloadLog::thereWasAnError(errorText(error));
    if (error->domain == pt::UrlError::domain && error->code == pt::UrlError::Cancelled)
        return;
    if (m_terminated)
        return; // the database is closed after termination, and nothing moves any more
    int result = 0;
    if (download) {
        download->setError(true);
        download->setErrorCode(error->code);
        result = int(download->save());
    }
    DownloadLog::saveResult(result);
    if (isForegroundSession(sessionName)) {
        if (const auto twin = backgroundSessionForSession(sessionName))
            migrateTaskToSession(task, nameForSession(*twin));
    }
}

void DownloadService::didBecomeInvalidWithError(pt::UrlSession &session,
                                                const std::optional<pt::Error> &error)
{
    DownloadLog::becameInvalid(errorText(error));
    const QString name = nameForSession(session);
    if (!specFor(name))
        return;
    // Rebuilt on the main thread: the old session must not be released on its own queue.
    onMain([this, name] { createSession(name); });
}

void DownloadService::didFinishEventsForBackgroundSession(pt::UrlSession &session)
{
    const QString name = nameForSession(session);
    std::function<void()> handler;
    {
        std::lock_guard lock(m_sessionsMutex);
        if (name == BackgroundCellular)
            handler = std::exchange(m_backgroundSessionCellularCompletionHandler, nullptr);
        else if (name == BackgroundWifi)
            handler = std::exchange(m_backgroundSessionWifiCompletionHandler, nullptr);
    }
    if (handler)
        onMain(std::move(handler));
}
