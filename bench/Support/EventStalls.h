#pragma once

#include <QApplication>
#include <QString>

namespace pt::bench {

// An application that times every event the main thread handles, from its delivery to its
// return (events sent from inside an event count as part of it): the longest is the longest
// the main thread could not answer, a stall. Two figures are kept:
// - wall time, what a person waits;
// - wall time less the time the thread stood ready while the machine's other work had the
//   processors (the kernel's run-queue wait, from /proc/thread-self/schedstat): what the code
//   itself costs, running or waiting on a lock or another thread, on a busy shared machine.
class EventStallApplication : public QApplication
{
public:
    EventStallApplication(int &argc, char **argv);
    ~EventStallApplication() override;

    bool notify(QObject *receiver, QEvent *event) override;

    void startMeasuring();
    struct Stalls
    {
        double wallMs = 0;
        double withoutRunQueueMs = 0;
        // The event of the longest wall time: its type and its receiver's class.
        QString longestWhat;
    };
    // The longest events since startMeasuring().
    Stalls stopMeasuring();

    static EventStallApplication *instance();

private:
    bool deliver(QObject *receiver, QEvent *event);
    // Nanoseconds the main thread has waited on the run queue, or 0 where the kernel does not
    // say.
    qint64 runQueueWaitNs() const;

    int m_schedstat = -1; // /proc/thread-self/schedstat of the main thread, kept open
    int m_depth = 0;      // main thread only, like everything below
    bool m_measuring = false;
    qint64 m_longestWallNs = 0;
    qint64 m_longestOwnNs = 0;
    QString m_longestWhat;
};

} // namespace pt::bench
