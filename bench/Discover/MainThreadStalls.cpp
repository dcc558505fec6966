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
    const auto took = std::chrono::steady_clock::now() - start;
    if (outermost && took > m_longest) {
        m_longest = took;
        m_longestWhat = QStringLiteral("event %1 to %2")
                            .arg(int(event->type()))
                            .arg(QString::fromLatin1(receiver->metaObject()->className()));
    }
    return handled;
}

} // namespace pt::bench
