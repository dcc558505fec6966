#pragma once

#include "Platform/Core/Dispatch.h"
#include "Platform/Net/UrlSession/SessionJournal.h"
#include "Platform/Net/UrlSession/UrlSessionConfiguration.h"
#include "Platform/Net/UrlSession/UrlSessionDelegate.h"
#include "Platform/Net/UrlSession/UrlSessionTask.h"

#include <QList>
#include <QString>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace pt {

class NetworkMonitor;
class SessionWorker;

// Download tasks over HTTP on a thread of the session's own, reporting to a delegate on a
// serial delegate queue. Bodies stream into partial files in the state directory and are
// handed to the delegate to move into place; a task can be cancelled with resume data and
// continued from it in any session (Range with If-Range, Accept-Encoding: identity).
//
// A background session (configuration with an identifier) also survives the process: its
// journal holds its tasks with resume data up to the bytes synced to disk, rewritten when a
// task comes or goes and at most once a second while bytes arrive, and once more by
// suspendTasksIntoJournal() at termination. Creating a session with the same identifier again
// (after a clean end, a kill or a crash) restores the tasks; they resume one main-thread turn
// after creation, so that the creator can move them elsewhere first. A finished file is
// journaled until the delegate has received it; such events left over from an earlier run are
// delivered after creation, followed by didFinishEventsForBackgroundSession. A default
// session with a journalIdentifier keeps such a journal too, without the background events.
//
// The delegate is not owned; it must outlive the session. Destroying the session stops its
// transfers without further delegate calls, after the calls already queued have run; a
// journaled session's transfers stay in its journal.
class UrlSession : public std::enable_shared_from_this<UrlSession>
{
public:
    using TasksHandler = std::function<void(const QList<UrlSessionTaskPtr> &tasks)>;

    static std::shared_ptr<UrlSession> create(UrlSessionConfiguration configuration,
                                              UrlSessionDelegate *delegate);
    ~UrlSession();
    UrlSession(const UrlSession &) = delete;
    UrlSession &operator=(const UrlSession &) = delete;

    const UrlSessionConfiguration &configuration() const { return m_configuration; }
    QString sessionDescription() const;
    void setSessionDescription(const QString &description);

    // A suspended task for the URL.
    UrlSessionTaskPtr downloadTaskWithUrl(const QUrl &url);
    // A suspended task that goes on from where resume data left off; nullptr when the data are
    // not resume data of ours.
    UrlSessionTaskPtr downloadTaskWithResumeData(const QByteArray &resumeData);

    // The tasks that have not completed, handed to the handler on the delegate queue.
    void getTasksWithCompletionHandler(TasksHandler handler);
    // The same list at once, on the caller's thread.
    QList<UrlSessionTaskPtr> currentTasks() const;

    // Background sessions, at termination: stops every task and journals it with its resume
    // data, together with `adopted` (tasks suspended from another session that this one is to
    // continue); the tasks make no further delegate calls. Returns once the journal is written.
    void suspendTasksIntoJournal(const QList<SessionJournal::PausedTask> &adopted = {});
    // Stops every task and answers what is needed to go on with each one later; the tasks
    // make no further delegate calls. Any session; the caller journals the answer, and a
    // default session's own journal no longer names them.
    QList<SessionJournal::PausedTask> suspendTasks();

    // Blocks until the session's thread has handled what was handed to it so far (starts,
    // cancels). Never from that thread or from the delegate queue.
    void waitForSessionThread();

    // Cancels every task, then tells the delegate that the session became invalid. New tasks
    // of an invalid session complete at once with UrlError::Cancelled.
    void invalidateAndCancel();
    bool isInvalidated() const { return m_invalidated.load(); }

    DispatchQueue &delegateQueue() { return *m_delegateQueue; }

    static QString defaultStateDirectory(); // Documents/UrlSessions
    static QString partialDirectory(const QString &stateDirectory);
    // Identifiers of background sessions whose journal holds finished files the delegate has
    // not yet received: start-up hands them to the background-events handling.
    static QStringList identifiersWithUndeliveredEvents(const QString &stateDirectory = {});
    // Removes the partial files that no journal of the directory names: bodies of transfers
    // that ended with an earlier process (a crash, a kill, tasks never resumed). Call at start,
    // before any session of the directory exists; while one does, it removes nothing. Answers
    // how many files it removed.
    static int removeOrphanedPartialFiles(const QString &stateDirectory = {});

private:
    friend class UrlSessionTask;
    friend class SessionWorker;

    UrlSession(UrlSessionConfiguration configuration, UrlSessionDelegate *delegate);
    void start();
    void restoreFromJournal();
    void deliverJournaledEvents();

    // The worker, its thread started first when this is the first work handed to it.
    SessionWorker *startedWorker();
    bool threadStarted() const { return m_threadStarted.load(); }

    UrlSessionTaskPtr makeTask(const QUrl &url);
    void resumeTask(const UrlSessionTaskPtr &task);
    void cancelTask(const UrlSessionTaskPtr &task, UrlSessionTask::ResumeDataHandler handler,
                    bool produceResumeData);

    // Called by the worker on the session's thread.
    void taskCompleted(const UrlSessionTaskPtr &task, const std::optional<Error> &error);
    void forgetTask(const UrlSessionTaskPtr &task);
    template <typename F> void toDelegate(F &&call);

    UrlSessionConfiguration m_configuration;
    QString m_liveKey; // the state directory, as counted among the live sessions
    UrlSessionDelegate *const m_delegate;
    std::unique_ptr<DispatchQueue> m_delegateQueue;
    QThread m_thread;
    SessionWorker *m_worker = nullptr; // lives on m_thread, deleted when it finishes
    std::once_flag m_threadStart;
    std::atomic_bool m_threadStarted{false};
    SessionJournal m_journal;
    std::atomic_bool m_invalidated{false};
    std::atomic_bool m_stopping{false};

    mutable std::mutex m_mutex; // guards the fields below; callers, the thread, the delegate queue
    QString m_description;
    QList<UrlSessionTaskPtr> m_tasks; // not yet completed, in creation order
    quint64 m_nextTaskIdentifier = 1;
};

// Queues a call of the delegate; calls run one at a time, in the order queued.
template <typename F> void UrlSession::toDelegate(F &&call)
{
    m_delegateQueue->async([this, call = std::forward<F>(call)]() mutable {
        if (m_delegate)
            call(*m_delegate, *this);
    });
}

} // namespace pt
