/*
 * Waits on the event loop for a condition, checking it again whenever the dispatcher is about to
 * block.
 */
#include "bench/Support/EventWait.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QTimer>

namespace pt::bench {

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    // When the condition already holds, this answers at once without running a loop or starting
    // the timer.
    if (done())
        return true;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(timeoutMs);
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     &loop, [&] {
                         if (done())
                             loop.quit();
                     });
    loop.exec();
    return done();
}

} // namespace pt::bench
