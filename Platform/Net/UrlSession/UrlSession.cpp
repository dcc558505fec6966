#include "Platform/Net/UrlSession/UrlSession.h"

#include "Platform/Core/AppPaths.h"
#include "Platform/Net/UrlSession/NetworkMonitor.h"
#include "Platform/Net/UrlSession/ResumeData.h"
#include "Platform/Net/UrlSession/SessionWorker.h"
#include "Platform/Net/UrlSession/UrlError.h"
#include "Platform/Net/UrlSession/UrlSessionLogging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace pt {

namespace {

// How many sessions of each state directory exist in this process: their partial files are
// in use and no sweep may touch them.
struct LiveSessions
{
    std::mutex mutex; // guards counts; any thread that creates or destroys a session
    QHash<QString, int> counts;
};

LiveSessions &liveSessions()
{
    static LiveSessions sessions;
    return sessions;
}

QString liveKeyFor(const QString &stateDirectory)
{
    return QDir::cleanPath(QDir(stateDirectory).absolutePath());
}

} // namespace

QString UrlSession::defaultStateDirectory()
{
    return QDir(AppPaths::documents()).filePath(QStringLiteral("UrlSessions"));
}

QString UrlSession::partialDirectory(const QString &stateDirectory)
{
    return QDir(stateDirectory).filePath(QStringLiteral("Partial"));
}

QStringList UrlSession::identifiersWithUndeliveredEvents(const QString &stateDirectory)
{
    const QDir dir(stateDirectory.isEmpty() ? defaultStateDirectory() : stateDirectory);
    QStringList identifiers;
    const auto journals =
        dir.entryList({QStringLiteral("*.journal.json")}, QDir::Files, QDir::Name);
    for (const QString &name : journals) {
        const QString identifier = SessionJournal::identifierWithFinishedFiles(dir.filePath(name));
        if (!identifier.isEmpty())
            identifiers.append(identifier);
    }
    return identifiers;
}

int UrlSession::removeOrphanedPartialFiles(const QString &stateDirectory)
{
    const QString directory = stateDirectory.isEmpty() ? defaultStateDirectory() : stateDirectory;
    {
        auto &live = liveSessions();
        std::lock_guard lock(live.mutex);
        if (live.counts.value(liveKeyFor(directory)) > 0) {
            qCWarning(lcUrlSession) << "partial files not swept: sessions are running";
            return 0;
        }
    }
    const QDir dir(directory);
    QSet<QString> named;
    const auto journals = dir.entryList({QStringLiteral("*.journal.json")}, QDir::Files);
    for (const QString &journal : journals) {
        const QStringList names = SessionJournal::partialFilesNamedIn(dir.filePath(journal));
        named.unite(QSet<QString>(names.begin(), names.end()));
    }
    QDir partials(partialDirectory(directory));
    int removed = 0;
    const auto files = partials.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : files) {
        if (!named.contains(name) && partials.remove(name))
            ++removed;
    }
    if (removed > 0)
        qCInfo(lcUrlSession) << "removed" << removed << "partial files that nothing continues";
    return removed;
}

std::shared_ptr<UrlSession> UrlSession::create(UrlSessionConfiguration configuration,
                                               UrlSessionDelegate *delegate)
{
    std::shared_ptr<UrlSession> session(new UrlSession(std::move(configuration), delegate));
    session->start();
    return session;
}

UrlSession::UrlSession(UrlSessionConfiguration configuration, UrlSessionDelegate *delegate)
    : m_configuration(std::move(configuration)), m_delegate(delegate)
{
    if (m_configuration.stateDirectory.isEmpty())
        m_configuration.stateDirectory = defaultStateDirectory();
    m_liveKey = liveKeyFor(m_configuration.stateDirectory);
    {
        auto &live = liveSessions();
        std::lock_guard lock(live.mutex);
        ++live.counts[m_liveKey];
    }
    const QString name = m_configuration.identifier.isEmpty() ? QStringLiteral("default")
                                                              : m_configuration.identifier;
    m_delegateQueue = std::make_unique<DispatchQueue>(name + QStringLiteral(".delegate"));
    m_thread.setObjectName(name);
    if (const QString journal = m_configuration.journalName(); !journal.isEmpty()) {
        m_journal.setFile(SessionJournal::pathFor(m_configuration.stateDirectory, journal),
                          journal, m_configuration.isBackground());
    }
}

void UrlSession::start()
{
    NetworkMonitor *monitor = m_configuration.networkMonitor ? m_configuration.networkMonitor
                                                             : &NetworkMonitor::current();
    m_worker = new SessionWorker(*this, *monitor, partialDirectory(m_configuration.stateDirectory));
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    SessionWorker *worker = m_worker;
    QObject::connect(monitor, &NetworkMonitor::mediumChanged, worker,
                     [worker] { worker->schedulePump(); });
    // The thread starts with the first task handed to it (startThread): most sessions of a
    // run never get one, and a start or an end need not make and join a thread for each.
    if (m_journal.isEnabled())
        restoreFromJournal();
}

UrlSession::~UrlSession()
{
    // Destroying a session from its own delegate queue would wait for itself.
    Q_ASSERT(!m_delegateQueue->isCurrent());
    m_stopping = true;
    if (threadStarted()) {
        SessionWorker *worker = m_worker;
        QMetaObject::invokeMethod(
            worker, [worker] { worker->shutdown(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    } else {
        // Never handed a task: it holds no transfer, and its thread never ran to delete it.
        delete m_worker;
    }
    m_worker = nullptr;
    m_delegateQueue.reset(); // runs the calls already queued
    auto &live = liveSessions();
    std::lock_guard lock(live.mutex);
    if (--live.counts[m_liveKey] <= 0)
        live.counts.remove(m_liveKey);
}

SessionWorker *UrlSession::startedWorker()
{
    std::call_once(m_threadStart, [this] {
        m_thread.start();
        m_threadStarted.store(true);
    });
    return m_worker;
}

QString UrlSession::sessionDescription() const
{
    std::lock_guard lock(m_mutex);
    return m_description;
}

void UrlSession::setSessionDescription(const QString &description)
{
    std::lock_guard lock(m_mutex);
    m_description = description;
}

UrlSessionTaskPtr UrlSession::makeTask(const QUrl &url)
{
    std::lock_guard lock(m_mutex);
    auto task = std::make_shared<UrlSessionTask>(weak_from_this(), m_nextTaskIdentifier++, url);
    m_tasks.append(task);
    return task;
}

UrlSessionTaskPtr UrlSession::downloadTaskWithUrl(const QUrl &url)
{
    return makeTask(url);
}

UrlSessionTaskPtr UrlSession::downloadTaskWithResumeData(const QByteArray &resumeData)
{
    const auto decoded = ResumeData::decode(resumeData);
    if (!decoded)
        return nullptr;
    auto task = makeTask(decoded->url);
    std::lock_guard lock(task->m_mutex);
    task->m_pendingResumeData = resumeData;
    return task;
}

void UrlSession::resumeTask(const UrlSessionTaskPtr &task)
{
    std::optional<ResumeData> resume;
    {
        std::lock_guard lock(task->m_mutex);
        if (task->m_state != UrlSessionTask::State::Suspended)
            return;
        task->m_state = UrlSessionTask::State::Running;
        if (!task->m_pendingResumeData.isEmpty())
            resume = ResumeData::decode(task->m_pendingResumeData);
    }
    SessionWorker *worker = startedWorker();
    QMetaObject::invokeMethod(
        worker, [worker, task, resume] { worker->startTask(task, resume); }, Qt::QueuedConnection);
}

void UrlSession::cancelTask(const UrlSessionTaskPtr &task,
                            UrlSessionTask::ResumeDataHandler handler, bool produceResumeData)
{
    {
        // A task cancelled before it ran stays that way: a resume() racing with the cancel
        // must not start it afterwards.
        std::lock_guard lock(task->m_mutex);
        if (task->m_state == UrlSessionTask::State::Running ||
            task->m_state == UrlSessionTask::State::Suspended)
            task->m_state = UrlSessionTask::State::Canceling;
    }
    SessionWorker *worker = startedWorker();
    QMetaObject::invokeMethod(
        worker,
        [worker, task, handler = std::move(handler), produceResumeData] {
            worker->cancelTask(task, produceResumeData, handler);
        },
        Qt::QueuedConnection);
}

void UrlSession::getTasksWithCompletionHandler(TasksHandler handler)
{
    m_delegateQueue->async([this, handler = std::move(handler)] { handler(currentTasks()); });
}

QList<UrlSessionTaskPtr> UrlSession::currentTasks() const
{
    QList<UrlSessionTaskPtr> tasks;
    std::lock_guard lock(m_mutex);
    for (const UrlSessionTaskPtr &task : std::as_const(m_tasks)) {
        if (task->state() != UrlSessionTask::State::Completed)
            tasks.append(task);
    }
    return tasks;
}

void UrlSession::taskCompleted(const UrlSessionTaskPtr &task, const std::optional<Error> &error)
{
    task->complete(error);
    forgetTask(task);
    toDelegate([task, error](UrlSessionDelegate &d, UrlSession &s) {
        d.didCompleteWithError(s, task, error);
    });
}

void UrlSession::forgetTask(const UrlSessionTaskPtr &task)
{
    std::lock_guard lock(m_mutex);
    m_tasks.removeAll(task);
}

QList<SessionJournal::PausedTask> UrlSession::suspendTasks()
{
    if (!threadStarted())
        return {};
    QList<SessionJournal::PausedTask> paused;
    SessionWorker *worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, &paused] { paused = worker->suspendAll(); }, Qt::BlockingQueuedConnection);
    // The caller continues them: a journal of a default session must not name them any more,
    // or the next start would continue the same partial file twice. Taken out before the
    // caller journals them elsewhere: a kill in between costs the bytes, never the file.
    if (m_journal.isEnabled() && !m_configuration.isBackground())
        m_journal.setPausedTasks({});
    // Resumed tasks are all in the answer now; those never resumed are dropped.
    std::lock_guard lock(m_mutex);
    m_tasks.clear();
    return paused;
}

void UrlSession::suspendTasksIntoJournal(const QList<SessionJournal::PausedTask> &adopted)
{
    // A session that never ran a task has none of its own to pause, but what it adopts from a
    // foreground session must still be journaled.
    if (!m_journal.isEnabled() || (!threadStarted() && adopted.isEmpty()))
        return;
    const QList<SessionJournal::PausedTask> paused = suspendTasks() + adopted;
    m_journal.setPausedTasks(paused);
    qCDebug(lcUrlSession) << m_configuration.identifier << "journaled" << paused.size() << "tasks";
}

void UrlSession::waitForSessionThread()
{
    Q_ASSERT(!m_delegateQueue->isCurrent());
    if (!threadStarted() || QThread::currentThread() == &m_thread)
        return;
    QMetaObject::invokeMethod(
        m_worker, [] {}, Qt::BlockingQueuedConnection);
}

void UrlSession::invalidateAndCancel()
{
    if (m_invalidated.exchange(true))
        return;
    SessionWorker *worker = startedWorker();
    QMetaObject::invokeMethod(
        worker,
        [this, worker] {
            worker->cancelAll();
            QList<UrlSessionTaskPtr> waiting;
            {
                std::lock_guard lock(m_mutex);
                waiting = m_tasks;
            }
            for (const UrlSessionTaskPtr &task : std::as_const(waiting))
                taskCompleted(task, UrlError::make(UrlError::Cancelled));
            toDelegate([](UrlSessionDelegate &d, UrlSession &s) {
                d.didBecomeInvalidWithError(s, std::nullopt);
            });
        },
        Qt::QueuedConnection);
}

void UrlSession::restoreFromJournal()
{
    m_journal.load();
    QList<UrlSessionTaskPtr> restored;
    const auto paused = m_journal.takePausedTasks();
    for (const SessionJournal::PausedTask &entry : paused) {
        UrlSessionTaskPtr task;
        if (!entry.resumeData.isEmpty())
            task = downloadTaskWithResumeData(entry.resumeData);
        if (!task)
            task = downloadTaskWithUrl(entry.url);
        restored.append(task);
    }
    std::weak_ptr<UrlSession> weak = weak_from_this();
    if (!restored.isEmpty()) {
        // Resumed after the current turn of the main thread, behind what that turn queued on
        // the delegate queue: code that creates the session and at once moves its tasks to
        // another session (cancelling them with resume data) moves them before they ask the
        // server for anything, so each goes on with one request.
        Dispatch::main([weak, restored] {
            if (auto session = weak.lock()) {
                session->m_delegateQueue->async([restored] {
                    for (const UrlSessionTaskPtr &task : restored)
                        task->resume();
                });
            }
        });
    }
    if (!m_journal.hasFinishedFiles())
        return;
    // Delivered after the current turn of the main thread, so that the code creating the
    // session can first hand over the handler waiting for these events.
    Dispatch::main([weak] {
        if (auto session = weak.lock())
            session->deliverJournaledEvents();
    });
}

void UrlSession::deliverJournaledEvents()
{
    const QString partials = partialDirectory(m_configuration.stateDirectory);
    const auto finished = m_journal.finishedFiles();
    for (const SessionJournal::FinishedFile &file : finished) {
        quint64 identifier;
        {
            std::lock_guard lock(m_mutex);
            identifier = m_nextTaskIdentifier++;
        }
        auto task = std::make_shared<UrlSessionTask>(weak_from_this(), identifier, file.url);
        task->complete(std::nullopt);
        const QString path = QDir(partials).filePath(file.partialFile);
        toDelegate([this, task, path, key = file.key](UrlSessionDelegate &d, UrlSession &s) {
            if (QFileInfo(path).isFile()) {
                d.didFinishDownloadingToFile(s, task, path);
                QFile::remove(path);
                d.didCompleteWithError(s, task, std::nullopt);
            } else {
                d.didCompleteWithError(s, task, UrlError::make(UrlError::CannotWriteToFile));
            }
            m_journal.removeFinishedFile(key);
        });
    }
    if (m_configuration.isBackground())
        toDelegate([](UrlSessionDelegate &d, UrlSession &s) {
            d.didFinishEventsForBackgroundSession(s);
        });
}

} // namespace pt
