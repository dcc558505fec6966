#include "bench/Discover/MainThreadStalls.h"

#include <QThread>

namespace pt::bench {

bool StallWatchingApplication::notify(QObject *receiver, QEvent *event)
{
    if (QThread::currentThread() != thread())
        return QApplication::notify(receiver, event);
    const bool outermost = m_depth++ == 0;
    const auto start = std::chrono::steady_clock::now();
    const bool handled = QApplication::notify(receiver, event);
    --m_depth;
    if (outermost)
        m_longest = std::max(m_longest, std::chrono::steady_clock::now() - start);
    return handled;
}

} // namespace pt::bench
