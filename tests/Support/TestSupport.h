#pragma once

#include "Platform/Core/Promise.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

namespace pt::test {

// Runs the event loop until the promise settles and its continuations queued so far have run;
// answers whether it settled within the time-out. The loop blocks while nothing happens (a
// loop of processEvents() would return at once with no event pending, and spin).
template <typename T> bool waitForSettled(const Promise<T> &promise, int timeoutMs = 10000)
{
    // Shared with the continuation, which may still run after a time-out returned.
    auto done = std::make_shared<bool>(false);
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    promise.finally([done, waiting] {
        *done = true;
        if (waiting)
            waiting->quit();
    });
    if (!*done) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return *done;
}

// Runs the event loop for a while (lets queued main-thread blocks run).
void spin(int ms = 0);

class SmallDisk;

// A fresh data home for one test: a temporary folder set as the application's home,
// with the source bundle as the main bundle.
class TempHome
{
public:
    TempHome();
    // On a small disk of its own (see DiskFaults.h); disk() says whether it could be mounted.
    explicit TempHome(qint64 diskBytes);
    ~TempHome();
    QString path() const { return m_dir.path(); }
    QString documents() const;
    SmallDisk *disk() const { return m_disk.get(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SmallDisk> m_disk; // after m_dir: unmounted before the folder goes
};

QString sourceBundleDir();

// Random pixels, so that every rounding of an image reduction shows somewhere (opaque in an
// opaque format).
QImage noiseImage(const QSize &size, QImage::Format format, quint32 seed);

} // namespace pt::test
