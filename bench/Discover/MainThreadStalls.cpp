#include "bench/Discover/MainThreadStalls.h"

#include <QThread>
#include <ctime>

namespace pt::bench {

namespace {

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

} // namespace

bool StallWatchingApplication::notify(QObject *receiver, QEvent *event)
{
    if (QThread::currentThread() != thread())
        return QApplication::notify(receiver, event);
    const bool outermost = m_depth++ == 0;
    // Read before delivery: the receiver may be gone after it (a deleteLater, a closed screen).
    const char *const receiverClass = receiver->metaObject()->className();
    const int type = int(event->type());
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuMs();
    const bool handled = QApplication::notify(receiver, event);
    --m_depth;
    const auto took = std::chrono::steady_clock::now() - start;
    if (outermost && took > m_longest) {
        m_longest = took;
        // The thread's own CPU time beside the wall time: on a busy machine the difference is
        // time the thread waited for a core.
        m_longestWhat = QStringLiteral("event %1 to %2, %3 ms of CPU")
                            .arg(type)
                            .arg(QString::fromLatin1(receiverClass))
                            .arg(threadCpuMs() - cpuStart, 0, 'f', 1);
    }
    return handled;
}

} // namespace pt::bench
