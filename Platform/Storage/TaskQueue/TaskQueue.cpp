/*
 * Front end of a persistent task queue. It fills in request defaults, forwards settings and
 * enqueues to a shared TaskQueueCore, and owns the poll timer. The constructor builds the core,
 * starts a timer on the application's thread that kicks the shared TaskWorker, registers the core
 * with that worker and polls once; the destructor unregisters the core. Requests become store rows
 * using the core's clock and backoff default, then are either written and awaited or written in
 * the background.
 */
#include "Platform/Storage/TaskQueue/TaskQueue.h"

#include "Platform/Storage/TaskQueue/TaskQueueCore.h"
#include "Platform/Storage/TaskQueue/TaskWorker.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <limits>

namespace pt {

namespace {

QDateTime systemNow()
{
    return QDateTime::currentDateTimeUtc();
}

// The requests as the store writes them: unset dates and backoff take the queue's defaults.
QList<detail::TaskStore::NewTask> newTasks(const detail::TaskQueueCore &core,
                                           const QList<TaskRequest> &requests)
{
    // One clock reading serves the whole batch, so its tasks share createdAt and, when unset,
    // availableAt.
    const QDateTime now = core.now();
    const bool retryWithBackoff = core.retryWithBackoffByDefault();
    QList<detail::TaskStore::NewTask> tasks;
    tasks.reserve(requests.size());
    for (const TaskRequest &request : requests) {
        detail::TaskStore::NewTask task;
        task.name = request.name;
        task.userInfo = request.userInfo;
        task.availableAtMs = request.availableAt.value_or(now).toMSecsSinceEpoch();
        task.createdAtMs = now.toMSecsSinceEpoch();
        task.maxRetries = request.maxRetries;
        task.retryWithBackoff = request.retryWithBackoff.value_or(retryWithBackoff);
        tasks.append(std::move(task));
    }
    return tasks;
}

} // namespace

void TaskQueue::TimerDeleter::operator()(QTimer *timer) const
{
    if (timer->thread() == QThread::currentThread())
        delete timer;
    else
        timer->deleteLater(); // a late tick only asks the worker to look for due tasks
}

// The minimum poll interval is held at 1 ms or more, so a zero or negative option cannot give the
// timer a period of 0.
TaskQueue::TaskQueue(Options options)
    : m_core(std::make_shared<detail::TaskQueueCore>(
          options.path, options.clock ? std::move(options.clock) : Clock(systemNow))),
      m_minimumPollInterval(std::max(options.minimumPollInterval, std::chrono::milliseconds(1)))
{
    m_pollTimer.reset(new QTimer);
    // The timer only pokes the shared worker, so it outlives nothing it refers to.
    QObject::connect(m_pollTimer.get(), &QTimer::timeout, m_pollTimer.get(),
                     [] { detail::TaskWorker::shared().kick(); });
    // A timer fires only through its thread's event loop, so a queue built off the application
    // thread moves its timer there; without an application the timer stays on the constructing
    // thread.
    if (auto *app = QCoreApplication::instance(); app && app->thread() != QThread::currentThread())
        m_pollTimer->moveToThread(app->thread());
    restartPollTimer();
    // The core is registered with the worker before the first poll, so that the kick can find it.
    detail::TaskWorker::shared().add(m_core);
    poll(); // tasks left from an earlier run may already be due
}

TaskQueue::~TaskQueue()
{
    detail::TaskWorker::shared().remove(m_core.get());
}

bool TaskQueue::removeFile(const QString &path)
{
    // The companion files go first, and a failed removal of one of them is ignored.
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    // True when the main file is absent or was removed; the companion files do not affect the
    // answer.
    return !QFile::exists(path) || QFile::remove(path);
}

bool TaskQueue::isOpen() const
{
    return !m_core->openError();
}

std::optional<Error> TaskQueue::openError() const
{
    return m_core->openError();
}

void TaskQueue::setBackoffAllowed(bool allowed)
{
    m_core->setBackoffAllowed(allowed);
}

void TaskQueue::setInterval(std::chrono::milliseconds interval)
{
    m_core->setInterval(interval);
    // The poll period derives from the interval, so the timer is restarted with the new period.
    restartPollTimer();
}

std::chrono::milliseconds TaskQueue::interval() const
{
    return m_core->interval();
}

std::chrono::milliseconds TaskQueue::pollPeriod() const
{
    // For example, an interval of 0 with the default minimum of 1000 ms polls once a second.
    return std::max(m_core->interval(), m_minimumPollInterval);
}

void TaskQueue::setRetryWithBackoffByDefault(bool retry)
{
    m_core->setRetryWithBackoffByDefault(retry);
}

void TaskQueue::setHandler(Handler handler)
{
    m_core->setHandler(std::move(handler));
    // Tasks that waited for a handler may already be due.
    poll();
}

void TaskQueue::stopAll()
{
    detail::TaskWorker::shared().stop();
}

EnqueueResult TaskQueue::enqueue(const TaskRequest &request)
{
    // A one-element batch, so the result list always has a first entry.
    return enqueueAll({request}).constFirst();
}

QList<EnqueueResult> TaskQueue::enqueueAll(const QList<TaskRequest> &requests)
{
    return m_core->enqueueAllAndWait(newTasks(*m_core, requests));
}

void TaskQueue::enqueueInBackground(const QList<TaskRequest> &requests)
{
    m_core->enqueueAll(newTasks(*m_core, requests));
}

bool TaskQueue::hasTaskNamed(const QString &name) const
{
    return m_core->isQueued(name);
}

std::optional<Task> TaskQueue::taskNamed(const QString &name) const
{
    return m_core->find(name);
}

int TaskQueue::count() const
{
    return m_core->count();
}

void TaskQueue::poll()
{
    detail::TaskWorker::shared().kick();
}

void TaskQueue::restartPollTimer()
{
    // Clamped because QTimer takes int milliseconds; a longer period becomes INT_MAX ms.
    const int periodMs =
        int(std::min<qint64>(pollPeriod().count(), std::numeric_limits<int>::max()));
    QTimer *timer = m_pollTimer.get();
    // Started on the timer's own thread: AutoConnection calls directly when already on that thread
    // and queues the start otherwise.
    QMetaObject::invokeMethod(
        timer, [timer, periodMs] { timer->start(periodMs); }, Qt::AutoConnection);
}

} // namespace pt
