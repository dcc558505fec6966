#pragma once

#include <QApplication>
#include <chrono>

namespace pt::bench {

// The application of a benchmark that watches its main thread: the wall time of every event
// it delivers from the event loop (a posted block, a timer, a paint, input), nested
// deliveries counted in the outer one. The longest of them since reset() is the longest
// time the member would have waited for the screen to answer.
class StallWatchingApplication : public QApplication
{
public:
    StallWatchingApplication(int &argc, char **argv) : QApplication(argc, argv) {}

    bool notify(QObject *receiver, QEvent *event) override;

    void resetStalls()
    {
        m_longest = {};
        m_longestWhat.clear();
    }
    // What the longest event was: its type and the receiver's class.
    QString longestStallWhat() const { return m_longestWhat; }
    double longestStallMs() const
    {
        return std::chrono::duration<double, std::milli>(m_longest).count();
    }

    static StallWatchingApplication *instance()
    {
        return static_cast<StallWatchingApplication *>(QCoreApplication::instance());
    }

private:
    int m_depth = 0;
    std::chrono::steady_clock::duration m_longest{};
    QString m_longestWhat;
};

} // namespace pt::bench
