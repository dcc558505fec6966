/*
 * Finds the longest main-thread event while measuring is on. notify() times only outermost
 * main-thread deliveries, and deliver() keeps the nesting depth around the real
 * QApplication::notify. The run-queue wait is read before and after each event and subtracted to
 * give the event's own cost. startMeasuring() clears the record, and stopMeasuring() hands it back
 * in milliseconds.
 */
#include "bench/Support/EventStalls.h"

#include <QElapsedTimer>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace pt::bench {

EventStallApplication::EventStallApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // Opened in the constructor, on the thread that creates the application, so the descriptor
    // keeps naming that thread's file.
    m_schedstat = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
}

EventStallApplication::~EventStallApplication()
{
    if (m_schedstat >= 0)
        close(m_schedstat);
}

EventStallApplication *EventStallApplication::instance()
{
    return static_cast<EventStallApplication *>(QCoreApplication::instance());
}

qint64 EventStallApplication::runQueueWaitNs() const
{
    // "<ns running> <ns waiting to run> <time slices>"
    char text[96] = {};
    // pread at offset 0 reads the current figures again on every call; one byte is kept back so
    // the text ends in a zero.
    if (m_schedstat < 0 || pread(m_schedstat, text, sizeof text - 1, 0) <= 0)
        return 0;
    char *end = nullptr;
    // Skips the running time; end then points at the wait field.
    std::strtoull(text, &end, 10);
    return qint64(std::strtoull(end, nullptr, 10));
}

bool EventStallApplication::notify(QObject *receiver, QEvent *event)
{
    // Workers send events too (a child added to an object they made): only the main thread's
    // count, and only outermost events.
    if (QThread::currentThread() != thread() || m_depth > 0 || !m_measuring)
        return deliver(receiver, event);
    // Read before delivery: the receiver may be gone after it (a deleteLater, a closed screen).
    const char *const receiverClass = receiver->metaObject()->className();
    const int type = int(event->type());
    QElapsedTimer timer;
    timer.start();
    const qint64 waitedBefore = runQueueWaitNs();
    const bool handled = deliver(receiver, event);
    const qint64 wall = timer.nsecsElapsed();
    // The wait that grew during delivery is taken off: 30 ms of wall time with 12 ms more
    // run-queue wait leaves 18 ms of own time.
    const qint64 own = wall - (runQueueWaitNs() - waitedBefore);
    if (wall > m_longestWallNs) {
        m_longestWallNs = wall;
        m_longestWhat = QStringLiteral("event %1 to %2").arg(type).arg(QLatin1String(receiverClass));
    }
    // Tracked apart from the wall maximum, so it can come from a different event than the one
    // longestWhat names.
    m_longestOwnNs = std::max(m_longestOwnNs, own);
    return handled;
}

bool EventStallApplication::deliver(QObject *receiver, QEvent *event)
{
    const bool onMainThread = QThread::currentThread() == thread();
    if (onMainThread)
        ++m_depth;
    const bool handled = QApplication::notify(receiver, event);
    if (onMainThread)
        --m_depth;
    return handled;
}

void EventStallApplication::startMeasuring()
{
    m_longestWallNs = 0;
    m_longestOwnNs = 0;
    m_longestWhat.clear();
    m_measuring = true;
}

EventStallApplication::Stalls EventStallApplication::stopMeasuring()
{
    m_measuring = false;
    return {double(m_longestWallNs) / 1e6, double(m_longestOwnNs) / 1e6, m_longestWhat};
}

} // namespace pt::bench
