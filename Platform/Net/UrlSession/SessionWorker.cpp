/*
 * Runs one session's downloads: each task becomes a Transfer kept in m_transfers, with its id in
 * m_order in start order, and pump begins transfers in that order up to the configured maximum
 * whenever the current network medium allows. begin opens the partial file, cuts it to the offset
 * it will continue and sends a request, ranged with If-Range when kept bytes and a validator allow
 * it. The first readyRead, or the finish, has the headers judged, which either accepts the
 * response, restarts from zero or fails the task. Accepted bytes are appended, counted on the task
 * and reported to the delegate, and a journal checkpoint follows at most once per second naming
 * only bytes synced to disk. A transfer leaves through fail, succeed, cancelTask, suspendAll or
 * shutdown; each of these takes it out of both containers, stops its reply and decides whether its
 * partial file is kept or removed.
 */
#include "Platform/Net/UrlSession/SessionWorker.h"

#include "Platform/Core/AppPaths.h"
#include "Platform/Core/DurableFiles.h"
#include "Platform/Core/NetworkAccess.h"
#include "Platform/Core/PrivateFiles.h"
#include "Platform/Net/UrlSession/DownloadAnswer.h"
#include "Platform/Net/UrlSession/NetworkMonitor.h"
#include "Platform/Net/UrlSession/UrlError.h"
#include "Platform/Net/UrlSession/UrlSession.h"
#include "Platform/Net/UrlSession/UrlSessionLogging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUuid>
#include <algorithm>

namespace pt {

// The state of one download from startTask to its end. offset, received and synced are byte counts
// within the partial file, and only synced goes into resume data or the journal.
struct SessionWorker::Transfer
{
    UrlSessionTaskPtr task;
    QString partialName;
    std::unique_ptr<QFile> file;
    TransferReply *reply = nullptr; // deleted later by stopReply
    QTimer *idle = nullptr;         // child of the worker
    qint64 offset = 0;              // bytes of the partial file this response continues
    qint64 received = 0;            // bytes in the partial file
    qint64 synced = 0;              // of those, the bytes known to be on disk
    qint64 expected = -1;           // the whole body's size, -1 while unknown
    QByteArray validator;           // strong ETag or Last-Modified of the body received
    bool acceptsRanges = false;
    bool reportResume = false; // tell the delegate where the transfer resumed
    bool headersChecked = false;
    // Set by restartFromZero; from then on begin sends no Range, and judgeDownloadAnswer is told
    // that no further restart may be asked for.
    bool retriedWithoutRange = false;
    // True from begin until stopReply; pump counts these transfers against the maximum.
    bool active = false;
};

namespace {

// Maps network-layer failures onto URL error codes; any code not listed falls through to
// NetworkConnectionLost.
Error errorForReply(TransferError error)
{
    switch (error) {
    case TransferError::ConnectionRefused:
        return UrlError::make(UrlError::CannotConnectToHost);
    case TransferError::HostNotFound:
        return UrlError::make(UrlError::CannotFindHost);
    case TransferError::TimedOut:
        return UrlError::make(UrlError::TimedOut);
    case TransferError::TlsHandshakeFailed:
        return UrlError::make(UrlError::SecureConnectionFailed);
    case TransferError::NetworkSessionFailed:
    case TransferError::TemporaryNetworkFailure:
        return UrlError::make(UrlError::NotConnectedToInternet);
    case TransferError::ProtocolFailure:
    case TransferError::ProtocolInvalidOperation:
    case TransferError::TooManyRedirects:
    case TransferError::InsecureRedirect:
    case TransferError::ProtocolUnknown:
        return UrlError::make(UrlError::BadServerResponse);
    default:
        return UrlError::make(UrlError::NetworkConnectionLost);
    }
}

// The delay of the single-shot checkpoint timer, so the journal is rewritten at most once per
// second while bytes arrive.
constexpr std::chrono::milliseconds kCheckpointInterval{1000};

bool isHttpUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

SessionWorker::SessionWorker(UrlSession &session, NetworkMonitor &monitor, QString partialDirectory)
    : m_session(session), m_monitor(monitor), m_partialDirectory(std::move(partialDirectory))
{
}

SessionWorker::~SessionWorker() = default;

QString SessionWorker::partialPath(const QString &name) const
{
    return QDir(m_partialDirectory).filePath(name);
}

// Answers null for an id that was already taken, so a callback that arrives after its transfer
// ended does nothing.
SessionWorker::Transfer *SessionWorker::find(quint64 id)
{
    const auto it = m_transfers.find(id);
    return it == m_transfers.end() ? nullptr : it->second.get();
}

// Hands over ownership and removes the id from both containers. The idle timer is deleted later
// because take can run inside that timer's own timeout signal (onTimedOut calls fail).
std::unique_ptr<SessionWorker::Transfer> SessionWorker::take(quint64 id)
{
    const auto it = m_transfers.find(id);
    if (it == m_transfers.end())
        return nullptr;
    auto transfer = std::move(it->second);
    m_transfers.erase(it);
    std::erase(m_order, id);
    if (transfer->idle)
        transfer->idle->deleteLater();
    return transfer;
}

// An invalidated session or a non-HTTP URL completes the task at once without making a Transfer.
// Resume data are used only when their partial file still exists; otherwise the transfer starts
// from zero, but reportResume stays set, so the delegate still hears the offset actually used.
void SessionWorker::startTask(const UrlSessionTaskPtr &task, std::optional<ResumeData> resume)
{
    if (m_session.isInvalidated()) {
        m_session.taskCompleted(task, UrlError::make(UrlError::Cancelled));
        return;
    }
    if (!isHttpUrl(task->originalRequestUrl())) {
        m_session.taskCompleted(task, UrlError::make(UrlError::BadUrl));
        return;
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->task = task;
    if (resume) {
        transfer->reportResume = true;
        const QFileInfo partial(resume->partialFile.isEmpty() ? QString()
                                                              : partialPath(resume->partialFile));
        if (partial.isFile()) {
            transfer->partialName = resume->partialFile;
            // The file on disk is the truth: it may hold less than the data claim.
            transfer->received = transfer->offset = std::min(partial.size(), resume->bytesReceived);
            transfer->synced = transfer->offset;
            transfer->validator = resume->validator;
            // Assumed so that begin may send a ranged request; checkHeaders replaces it with what
            // the server answers.
            transfer->acceptsRanges = true;
            transfer->expected = resume->expectedTotal;
        }
    }
    // Fails the transfer after timeoutIntervalForRequest without progress: begin starts it, and
    // each successful write in onReadyRead starts it again.
    auto *idle = new QTimer(this);
    idle->setSingleShot(true);
    idle->setInterval(int(m_session.configuration().timeoutIntervalForRequest.count()));
    const quint64 id = task->taskIdentifier();
    connect(idle, &QTimer::timeout, this, [this, id] { onTimedOut(id); });
    transfer->idle = idle;
    task->setCounts(transfer->received, transfer->expected);
    m_transfers[id] = std::move(transfer);
    m_order.push_back(id);
    // Written at once rather than scheduled, so the new task is in the journal before any byte
    // arrives.
    writeCheckpoint();
    pump();
}

// The trailing return covers a value outside the enum.
bool SessionWorker::networkAllowed() const
{
    switch (m_monitor.medium()) {
    case NetworkMonitor::Medium::Wifi:
        return true;
    case NetworkMonitor::Medium::Cellular:
        return m_session.configuration().allowsCellularAccess;
    case NetworkMonitor::Medium::None:
        return false;
    }
    return false;
}

// Coalesces requests: any number of calls before the event loop runs yield one pump, and it runs
// after the caller returns, so fail and succeed, which pump itself can call, never re-enter pump.
void SessionWorker::schedulePump()
{
    if (m_pumpScheduled)
        return;
    m_pumpScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pumpScheduled = false;
            pump();
        },
        Qt::QueuedConnection);
}

// No network medium gives NotConnectedToInternet; a cellular network the configuration forbids
// gives DataNotAllowed.
void SessionWorker::pump()
{
    // Nothing starts or fails on a guess: the monitor's first mediumChanged pumps again.
    if (!m_monitor.isKnown())
        return;
    const bool allowed = networkAllowed();
    const bool background = m_session.configuration().isBackground();
    const Error refusal = UrlError::make(m_monitor.medium() == NetworkMonitor::Medium::None
                                             ? UrlError::NotConnectedToInternet
                                             : UrlError::DataNotAllowed);
    int active = 0;
    // Iterates over a copy, since fail and begin can erase ids from m_order during the loop. With
    // a maximum of 2 and transfers A (active), B and C: A counts 1, B begins and makes 2, and C
    // waits.
    for (const quint64 id : std::vector<quint64>(m_order)) {
        Transfer *transfer = find(id);
        if (!transfer)
            continue;
        if (!allowed) {
            // A background session waits for a network it may use; a foreground one fails.
            if (!background)
                fail(id, refusal);
            else if (transfer->active)
                pause(*transfer);
            // pause keeps the transfer in both containers, so the next pump on an allowed network
            // begins it again.
            continue;
        }
        if (transfer->active) {
            ++active;
            continue;
        }
        if (active >= m_session.configuration().maximumActiveTransfers())
            continue;
        begin(*transfer);
        ++active;
    }
}

// The network access manager is made on first use; without a network module the transfer fails. A
// transfer without a partial name gets a random UUID-based one.
void SessionWorker::begin(Transfer &transfer)
{
    const quint64 id = transfer.task->taskIdentifier();
    if (!m_manager) {
        const NetworkModule *module = networkModule();
        if (!module) {
            fail(id, UrlError::make(UrlError::NotConnectedToInternet,
                                    QStringLiteral("the network is not available")));
            return;
        }
        m_manager = module->makeNetworkAccess(this);
    }
    AppPaths::ensureDirectory(m_partialDirectory);
    if (transfer.partialName.isEmpty())
        transfer.partialName = QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".part");
    transfer.file = std::make_unique<QFile>(partialPath(transfer.partialName));
    // The body goes into a file of ours: not through a link left in the partial folder.
    if (const auto refused = PrivateFiles::openFile(*transfer.file, transfer.file->fileName())) {
        qCWarning(lcUrlSession) << "cannot open the partial file" << transfer.file->fileName()
                                << refused->message;
        fail(id, UrlError::make(UrlError::CannotWriteToFile));
        return;
    }
    // Ranged only with kept bytes, server range support, a validator for If-Range and no earlier
    // restart; otherwise the offset drops to 0 and the file below is cut to empty.
    const bool ranged = transfer.offset > 0 && transfer.acceptsRanges &&
                        !transfer.validator.isEmpty() && !transfer.retriedWithoutRange;
    if (!ranged)
        transfer.offset = 0;
    transfer.received = transfer.offset;
    // synced cannot stay above the bytes kept, since the file is cut to offset next.
    transfer.synced = std::min(transfer.synced, transfer.offset);
    // Whatever lies past the offset is from an attempt we do not continue (or was never
    // journaled): nothing of it may end up between the bytes we keep and the ones to come.
    if (!transfer.file->resize(transfer.offset) || !transfer.file->seek(transfer.offset)) {
        fail(id, UrlError::make(UrlError::CannotWriteToFile));
        return;
    }

    TransferRequest request;
    request.url = transfer.task->originalRequestUrl();
    request.redirects = TransferRequest::Redirects::NoLessSafe;
    // Byte offsets must count the bytes as stored, so no content coding may apply.
    request.headers.emplaceBack("Accept-Encoding", "identity");
    // Redirects past this limit, or to a less safe scheme, end as TooManyRedirects or
    // InsecureRedirect, which errorForReply maps to BadServerResponse.
    request.maximumRedirects = 10;
    if (ranged) {
        // An offset of 3000 sends "Range: bytes=3000-" with the validator as If-Range.
        request.headers.emplaceBack("Range", "bytes=" + QByteArray::number(transfer.offset) + '-');
        request.headers.emplaceBack("If-Range", transfer.validator);
    } else if (transfer.task->asksForStatedTotal()) {
        request.headers.emplaceBack("Range", "bytes=0-");
    }
    // Reset so that the first readyRead of the new reply judges its headers.
    transfer.headersChecked = false;
    transfer.reply = m_manager->send(request);
    transfer.active = true;
    // The lambdas capture the id rather than the Transfer, so they go through find and do nothing
    // once it is gone.
    connect(transfer.reply, &TransferReply::readyRead, this, [this, id] { onReadyRead(id); });
    connect(transfer.reply, &TransferReply::finished, this, [this, id] { onFinished(id); });
    transfer.idle->start();
    qCDebug(lcUrlSession) << "transfer" << id << loggableUrl(transfer.task->originalRequestUrl())
                          << "from" << transfer.offset;
}

// Collects the status and the range-related headers and lets judgeDownloadAnswer decide; its last
// argument says whether a restart without a range is still allowed. RestartWhole sends a new
// request at once, and Fail ends the task.
SessionWorker::HeaderCheck SessionWorker::checkHeaders(Transfer &transfer)
{
    const quint64 id = transfer.task->taskIdentifier();
    TransferReply *reply = transfer.reply;
    DownloadAnswer answer;
    answer.status = reply->httpStatus().value_or(0);
    answer.contentLength = reply->contentLength();
    answer.contentRange = reply->rawHeader("Content-Range");
    answer.etag = reply->rawHeader("ETag");
    answer.lastModified = reply->rawHeader("Last-Modified");
    answer.acceptRanges = reply->rawHeader("Accept-Ranges");
    // Only a ranged request leaves an offset above 0 once begun.
    const DownloadAnswerVerdict verdict = judgeDownloadAnswer(
        answer, transfer.offset, transfer.validator, !transfer.retriedWithoutRange);
    switch (verdict.action) {
    case DownloadAnswerVerdict::Action::RestartWhole:
        qCDebug(lcUrlSession) << "transfer" << id << "cannot go on from its offset; starting over";
        restartFromZero(transfer);
        return HeaderCheck::Restarted;
    case DownloadAnswerVerdict::Action::Fail:
        fail(id, UrlError::make(UrlError::BadServerResponse, verdict.failure));
        return HeaderCheck::Failed;
    case DownloadAnswerVerdict::Action::Accept:
        break;
    }
    // A verdict without a validator keeps the one the transfer already had.
    if (!verdict.validator.isEmpty())
        transfer.validator = verdict.validator;
    // For example, asked from 3000 but answered with a body that starts at 0.
    if (verdict.offset != transfer.offset) {
        // A whole body: whatever an earlier attempt kept is replaced.
        transfer.file->resize(0);
        transfer.file->seek(0);
        transfer.offset = transfer.received = 0;
    }
    transfer.acceptsRanges = verdict.acceptsRanges;
    transfer.expected = verdict.expected;
    transfer.headersChecked = true;
    transfer.task->setCounts(transfer.received, transfer.expected);
    transfer.task->setValidator(transfer.validator);
    // Fires once for each begin that follows a resume or a pause, with the offset really used,
    // which is 0 when a whole body replaced the kept bytes.
    if (transfer.reportResume) {
        transfer.reportResume = false;
        const UrlSessionTaskPtr task = transfer.task;
        const qint64 offset = transfer.offset, expected = transfer.expected;
        // The lambda holds copies, not the Transfer, which may be gone by the time the delegate
        // runs.
        m_session.toDelegate([task, offset, expected](UrlSessionDelegate &d, UrlSession &s) {
            d.didResumeAtOffset(s, task, offset, expected);
        });
    }
    return HeaderCheck::Ok;
}

// Appends everything readable. It answers false only when the write fell short; the transfer has
// then already failed and been destroyed by take, so the caller must not touch it.
bool SessionWorker::writeAvailable(Transfer &transfer)
{
    const QByteArray data = transfer.reply->readAll();
    if (data.isEmpty())
        return true;
    if (transfer.file->write(data) != data.size()) {
        fail(transfer.task->taskIdentifier(), UrlError::make(UrlError::CannotWriteToFile));
        return false;
    }
    transfer.received += data.size();
    // A body longer than its announced total: the total was wrong, the bytes are what came.
    if (transfer.expected >= 0 && transfer.received > transfer.expected)
        transfer.expected = transfer.received;
    transfer.task->setCounts(transfer.received, transfer.expected);
    // Scheduled, not written, so that a stream of small reads costs one journal write per
    // interval.
    scheduleCheckpoint();
    const UrlSessionTaskPtr task = transfer.task;
    const qint64 written = data.size(), total = transfer.received, expected = transfer.expected;
    m_session.toDelegate([task, written, total, expected](UrlSessionDelegate &d, UrlSession &s) {
        d.didWriteData(s, task, written, total, expected);
    });
    return true;
}

// A header check that is not Ok means the transfer restarted on a new reply or failed; either way,
// this reply's data must not be written.
void SessionWorker::onReadyRead(quint64 id)
{
    Transfer *transfer = find(id);
    if (!transfer || !transfer->reply)
        return;
    if (!transfer->headersChecked && checkHeaders(*transfer) != HeaderCheck::Ok)
        return;
    if (writeAvailable(*transfer))
        transfer->idle->start();
}

// An error with no HTTP status failed before any response and is mapped directly. A reply with a
// status, such as 404 or 416, still has its headers judged first. The remaining bytes are written
// before a late error is reported.
void SessionWorker::onFinished(quint64 id)
{
    Transfer *transfer = find(id);
    if (!transfer || !transfer->reply)
        return;
    TransferReply *reply = transfer->reply;
    const bool hasStatus = reply->httpStatus().has_value();
    if (!transfer->headersChecked) {
        if (reply->error() != TransferError::None && !hasStatus) {
            fail(id, errorForReply(reply->error()));
            return;
        }
        if (checkHeaders(*transfer) != HeaderCheck::Ok)
            return;
    }
    if (!writeAvailable(*transfer))
        return;
    if (reply->error() != TransferError::None) {
        fail(id, errorForReply(reply->error()));
        return;
    }
    // Expected 1000 but received 700: the task fails with NetworkConnectionLost.
    if (transfer->expected >= 0 && transfer->received < transfer->expected) {
        // A short body is a broken transfer, not a smaller file.
        fail(id, UrlError::make(UrlError::NetworkConnectionLost,
                                QStringLiteral("body shorter than its length")));
        return;
    }
    succeed(id);
}

void SessionWorker::onTimedOut(quint64 id)
{
    // The active check drops a timeout that was already queued when the transfer paused or
    // stopped.
    if (Transfer *transfer = find(id); transfer && transfer->active)
        fail(id, UrlError::make(UrlError::TimedOut));
}

// Disconnects first, so neither the abort nor a late finished signal reaches onFinished. The
// transfer stays in both containers; each caller decides what happens to it.
void SessionWorker::stopReply(Transfer &transfer)
{
    if (transfer.reply) {
        disconnect(transfer.reply, nullptr, this, nullptr);
        // Qt reports an HTTP error status (404, 500, 416) by itself once the response ends;
        // aborting such a reply first makes it set a second error and warn. It, and a reply
        // that failed or finished already, is only let go: deleting it ends the transfer.
        TransferReply *reply = transfer.reply;
        const int status = reply->httpStatus().value_or(0);
        if (!reply->isFinished() && reply->error() == TransferError::None && status < 400)
            reply->abort();
        reply->deleteLater();
        transfer.reply = nullptr;
    }
    if (transfer.idle)
        transfer.idle->stop();
    transfer.active = false;
}

// Syncs what arrived before closing, then rewinds to the synced bytes when resumable, or to
// nothing when not; bytes whose sync failed are cut off by the next begin. The partial name is
// kept, so begin reopens the same file.
void SessionWorker::pause(Transfer &transfer)
{
    stopReply(transfer);
    syncReceived(transfer);
    if (transfer.file)
        transfer.file->close();
    if (isResumable(transfer)) {
        transfer.offset = transfer.received = transfer.synced;
        transfer.reportResume = true;
    } else {
        transfer.offset = transfer.received = transfer.synced = 0;
    }
    scheduleCheckpoint();
}

void SessionWorker::restartFromZero(Transfer &transfer)
{
    // Stopped first, since begin replaces transfer.reply.
    stopReply(transfer);
    transfer.retriedWithoutRange = true;
    // Closes the old handle before begin opens the file again.
    transfer.file.reset();
    begin(transfer);
    scheduleCheckpoint();
}

// Resume data and the journal only ever name bytes that are on disk: after a power cut the
// partial file holds at least what they say, and what it holds beyond that is cut off.
bool SessionWorker::isResumable(const Transfer &transfer) const
{
    // Each condition is needed: range support and a validator for If-Range, synced above 0 since
    // resuming zero bytes is a fresh start, and a file to continue.
    return transfer.acceptsRanges && !transfer.validator.isEmpty() && transfer.synced > 0 &&
           !transfer.partialName.isEmpty();
}

QByteArray SessionWorker::resumeDataFor(const Transfer &transfer) const
{
    ResumeData data;
    data.url = transfer.task->originalRequestUrl();
    data.partialFile = transfer.partialName;
    // The synced count rather than received, so the resume data never name bytes that could be
    // lost.
    data.bytesReceived = transfer.synced;
    data.expectedTotal = transfer.expected;
    data.validator = transfer.validator;
    return data.encode();
}

// synced advances only when the sync succeeds; a failed sync leaves it at the last count known to
// be on disk.
void SessionWorker::syncReceived(Transfer &transfer)
{
    if (transfer.received > transfer.synced && transfer.file && transfer.file->isOpen() &&
        DurableFiles::syncFile(*transfer.file))
        transfer.synced = transfer.received;
}

// A timer that is already running is left alone, so a burst of writes is journaled once, on the
// clock of its first write.
void SessionWorker::scheduleCheckpoint()
{
    if (!m_session.m_journal.isEnabled())
        return;
    if (!m_checkpointTimer) {
        m_checkpointTimer = new QTimer(this);
        m_checkpointTimer->setSingleShot(true);
        m_checkpointTimer->setInterval(kCheckpointInterval);
        connect(m_checkpointTimer, &QTimer::timeout, this, &SessionWorker::writeCheckpoint);
    }
    if (!m_checkpointTimer->isActive())
        m_checkpointTimer->start();
}

// Stops a pending checkpoint, since the caller writes now. Every open partial file with unsynced
// bytes is synced on each call. A transfer that is not resumable is named with empty resume data,
// so it starts again from its URL.
QList<SessionJournal::PausedTask> SessionWorker::runningTasks()
{
    if (m_checkpointTimer)
        m_checkpointTimer->stop();
    QList<SessionJournal::PausedTask> tasks;
    for (const quint64 id : m_order) {
        Transfer *transfer = find(id);
        if (!transfer)
            continue;
        syncReceived(*transfer);
        tasks.append({transfer->task->originalRequestUrl(),
                      isResumable(*transfer) ? resumeDataFor(*transfer) : QByteArray()});
    }
    return tasks;
}

void SessionWorker::writeCheckpoint()
{
    if (m_session.m_journal.isEnabled())
        m_session.m_journal.checkpointPausedTasks(runningTasks());
}

// The checkpoint comes before the removal, so the journal stops naming the partial file before the
// file is gone. The pump that follows fills the freed slot.
void SessionWorker::fail(quint64 id, const Error &error)
{
    auto transfer = take(id);
    if (!transfer)
        return;
    stopReply(*transfer);
    transfer->file.reset();
    writeCheckpoint();
    if (!transfer->partialName.isEmpty())
        QFile::remove(partialPath(transfer->partialName));
    qCDebug(lcUrlSession) << "transfer" << id << "failed:" << error.code << error.message;
    m_session.taskCompleted(transfer->task, error);
    schedulePump();
}

// Found rather than taken first: a failed sync goes through fail, which needs the transfer still
// in the containers.
void SessionWorker::succeed(quint64 id)
{
    Transfer *finished = find(id);
    if (!finished)
        return;
    // On disk before anyone renames it into place: a power cut must never leave a short
    // file under a final name.
    if (!DurableFiles::syncFile(*finished->file)) {
        fail(id, UrlError::make(UrlError::CannotWriteToFile,
                                QStringLiteral("the body could not be written to disk")));
        return;
    }
    auto transfer = take(id);
    stopReply(*transfer);
    transfer->file.reset();
    const QString path = partialPath(transfer->partialName);
    const UrlSessionTaskPtr task = transfer->task;
    // Journaled first, so that a process that ends before the delegate has the file still
    // hands it over at the next start; the same write takes it out of the paused tasks.
    SessionJournal &journal = m_session.m_journal;
    // runningTasks runs after take, so the list it gives no longer holds this task. A key of 0
    // means no journal entry.
    const quint64 key = journal.isEnabled()
                            ? journal.addFinishedFile(task->originalRequestUrl(),
                                                      transfer->partialName, runningTasks())
                            : 0;
    task->complete(std::nullopt);
    m_session.forgetTask(task);
    // The file is removed as soon as didFinishDownloadingToFile returns, so the delegate must move
    // or copy it there. The journal entry is removed only after the completion has been delivered.
    m_session.toDelegate([task, path, key, &journal](UrlSessionDelegate &d, UrlSession &s) {
        d.didFinishDownloadingToFile(s, task, path);
        QFile::remove(path);
        d.didCompleteWithError(s, task, std::nullopt);
        if (key)
            journal.removeFinishedFile(key);
    });
    schedulePump();
}

// Handles three cases: a running transfer, a task already completed, and a task that never
// started. The handler always hears from the delegate queue, possibly with empty data.
void SessionWorker::cancelTask(const UrlSessionTaskPtr &task, bool produceResumeData,
                               const UrlSessionTask::ResumeDataHandler &handler)
{
    const Error cancelled = UrlError::make(UrlError::Cancelled);
    auto transfer = take(task->taskIdentifier());
    QByteArray data;
    if (transfer) {
        stopReply(*transfer);
        if (produceResumeData)
            syncReceived(*transfer);
        transfer->file.reset();
        // Out of this journal before the resume data reach the next owner of the partial
        // file: two journals naming it would continue it twice at the next start.
        writeCheckpoint();
        if (produceResumeData && isResumable(*transfer))
            data = resumeDataFor(*transfer);
        else if (!transfer->partialName.isEmpty())
            QFile::remove(partialPath(transfer->partialName));
    } else if (task->state() == UrlSessionTask::State::Completed) {
        // Nothing left to cancel; the handler still hears that there is nothing to resume.
        if (handler)
            m_session.toDelegate([handler](UrlSessionDelegate &, UrlSession &) { handler({}); });
        return;
    } else if (produceResumeData) {
        // Read under the task's own lock, since this member is reached from outside the worker's
        // thread.
        std::lock_guard lock(task->m_mutex);
        data = task->m_pendingResumeData; // never started: its own resume data still hold
    }
    if (handler)
        m_session.toDelegate(
            [handler, data](UrlSessionDelegate &, UrlSession &) { handler(data); });
    m_session.taskCompleted(task, cancelled);
    schedulePump();
}

void SessionWorker::cancelAll()
{
    // Iterates over a copy, since each cancelTask erases its id; no resume data are made.
    for (const quint64 id : std::vector<quint64>(m_order)) {
        if (Transfer *transfer = find(id))
            cancelTask(UrlSessionTaskPtr(transfer->task), false, {});
    }
}

// Unlike pause, each transfer is removed and its task marked Suspended. A partial file without
// resume data is removed, since nothing will name it.
QList<SessionJournal::PausedTask> SessionWorker::suspendAll()
{
    // The caller journals the answer; no checkpoint may come after it.
    if (m_checkpointTimer)
        m_checkpointTimer->stop();
    QList<SessionJournal::PausedTask> paused;
    for (const quint64 id : std::vector<quint64>(m_order)) {
        auto transfer = take(id);
        if (!transfer)
            continue;
        stopReply(*transfer);
        syncReceived(*transfer);
        transfer->file.reset();
        QByteArray data;
        if (isResumable(*transfer))
            data = resumeDataFor(*transfer);
        else if (!transfer->partialName.isEmpty())
            QFile::remove(partialPath(transfer->partialName));
        paused.append({transfer->task->originalRequestUrl(), data});
        transfer->task->setState(UrlSessionTask::State::Suspended);
    }
    return paused;
}

// Makes no delegate calls and completes no task. In a journaled session, every reply stops before
// the final checkpoint, so that checkpoint names the last synced bytes, and the partial files of
// resumable transfers stay for the next start.
void SessionWorker::shutdown()
{
    const bool journaled = m_session.m_journal.isEnabled() && !m_order.empty();
    if (journaled) {
        for (const quint64 id : m_order) {
            if (Transfer *transfer = find(id))
                stopReply(*transfer);
        }
        writeCheckpoint();
    }
    if (m_checkpointTimer)
        m_checkpointTimer->stop();
    for (const quint64 id : std::vector<quint64>(m_order)) {
        auto transfer = take(id);
        if (!transfer)
            continue;
        stopReply(*transfer);
        transfer->file.reset();
        // What the journal names goes on at the next start; the rest is of no use.
        if (!transfer->partialName.isEmpty() && !(journaled && isResumable(*transfer)))
            QFile::remove(partialPath(transfer->partialName));
    }
    // Deleted only after every transfer has let go of its reply.
    delete m_manager;
    m_manager = nullptr;
}

} // namespace pt
