#pragma once

#include "Platform/Core/Promise.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTest>

namespace pt::test {

// Spins the event loop until the promise settles and its continuations queued so far
// have run; answers whether it settled within the time-out.
template <typename T>
bool waitForSettled(const Promise<T> &promise, int timeoutMs = 10000)
{
    bool done = false;
    promise.finally([&done] { done = true; });
    QDeadlineTimer deadline(timeoutMs);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done;
}

// Runs the event loop for a while (lets queued main-thread blocks run).
void spin(int ms = 0);

// A fresh data home for one test: a temporary folder set as the application's home,
// with the source bundle as the main bundle.
class TempHome
{
public:
    TempHome();
    QString path() const { return m_dir.path(); }
    QString documents() const;

private:
    QTemporaryDir m_dir;
};

QString sourceBundleDir();

} // namespace pt::test
