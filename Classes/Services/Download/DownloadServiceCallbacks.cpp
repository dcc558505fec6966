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
#include <algorithm>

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
    // The session hands over only a body that matched its own length, but a server whose
    // length header is shorter than the body ends it early, and a catalogue can be wrong. A
    // body of another size than the catalogue's is fetched once more whole: the same size and
    // validator again mean the catalogue is wrong and the file is kept; anything else refuses
    // it. A refused body never becomes the track: the session removes it.
    const qint64 size = QFileInfo(location).size();
    if (download && download->bytes() > 0 && size != qint64(download->bytes())) {
        const qint64 catalogued = qint64(download->bytes());
        const SizeVerdict verdict = judgeSize(fileName, size, task->responseValidator());
        if (verdict == SizeVerdict::Keep) {
            DownloadLog::catalogueSizeWrong(task->originalRequestUrl(), size, catalogued);
        } else {
            DownloadLog::sizeDiffers(task->originalRequestUrl(), size, catalogued);
            m_tables.recordRefused(fileName, catalogued);
            std::lock_guard lock(m_refusedMutex);
            m_refused.insert(task.get(), verdict);
            return;
        }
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

DownloadService::SizeVerdict DownloadService::judgeSize(const QString &identifier, qint64 size,
                                                        const QByteArray &validator)
{
    std::lock_guard lock(m_refusedMutex);
    const auto first = m_sizeChecks.constFind(identifier);
    if (first == m_sizeChecks.constEnd()) {
        m_sizeChecks.insert(identifier, FirstBody{size, validator});
        return SizeVerdict::FetchAgain;
    }
    const bool same = first->size == size && first->validator == validator;
    m_sizeChecks.erase(first);
    return same ? SizeVerdict::Keep : SizeVerdict::Refuse;
}

void DownloadService::fetchAgainToConfirmSize(pt::UrlSession &session,
                                              const pt::UrlSessionTaskPtr &task)
{
    if (m_terminated)
        return;
    m_anyTaskMade = true;
    auto again = session.downloadTaskWithUrl(task->originalRequestUrl());
    // A server that serves ranges then also states the total, which a lying length cannot
    // hide: the body ends short of it and fails as cut.
    again->setAsksForStatedTotal(true);
    DownloadLog::fetchingAgain(task->originalRequestUrl());
    again->resume();
}

void DownloadService::giveUp(const QString &identifier, const pt::Error &error)
{
    const DownloadPtr download = m_tables.download(identifier, true);
    if (!download)
        return;
    // Only a disk without room for the file is worth telling the member about as such: the
    // partial file is gone by now, so the whole file has to fit.
    const bool lackOfSpace =
        error.domain == pt::UrlError::domain && error.code == pt::UrlError::CannotWriteToFile &&
        !DownloadFiles::hasRoomFor(std::max<qint64>(qint64(download->bytes()), 1));
    m_tables.recordGaveUp(download, lackOfSpace);
    DownloadLog::gaveUp(download->url(), lackOfSpace);
}

void DownloadService::didCompleteWithError(pt::UrlSession &session,
                                           const pt::UrlSessionTaskPtr &task,
                                           const std::optional<pt::Error> &reported)
{
    std::optional<pt::Error> error = reported;
    std::optional<SizeVerdict> refused;
    bool sizeUnconfirmed = false;
    const QString identifier = identifierForURL(task->originalRequestUrl());
    {
        std::lock_guard lock(m_refusedMutex);
        if (const auto it = m_refused.constFind(task.get()); it != m_refused.constEnd()) {
            refused = *it;
            m_refused.erase(it);
        }
        // Any failure while the second body is awaited leaves the size unconfirmed: a cut or
        // lying transfer is refused, not retried until one of them agrees with the first.
        if (reported && reported->code != pt::UrlError::Cancelled)
            sizeUnconfirmed = m_sizeChecks.remove(identifier) > 0;
    }
    if (refused == SizeVerdict::FetchAgain && !error) {
        fetchAgainToConfirmSize(session, task);
        return;
    }
    if (refused && !error)
        error = pt::UrlError::make(pt::UrlError::BadServerResponse,
                                   QStringLiteral("body size differs from the catalogue"));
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
    // A failure in the foreground goes on once in the background twin; one there, or a body
    // refused for its size, is final: the download ends as failed until it is asked for again.
    if (refused || sizeUnconfirmed || !isForegroundSession(sessionName)) {
        giveUp(identifier, *error);
        return;
    }
    if (const auto twin = backgroundSessionForSession(sessionName))
        migrateTaskToSession(task, nameForSession(*twin));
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
