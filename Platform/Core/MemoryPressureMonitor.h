#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

namespace pt {

// Where the memory warning comes from on a desktop. Every interval it reads two sources:
//  - this process's resident memory (the second field of /proc/self/statm, in pages), against
//    a bound in bytes;
//  - the kernel's memory pressure stall information (/proc/pressure/memory, the "some avg10"
//    share of the last ten seconds in which a task waited for memory), against a percentage.
// When either passes its bound it posts the memory warning and asks every memory cache to
// give up its entries, once per crossing: it warns again only after both readings were back
// below their bounds. A source that cannot be read (no PSI in the kernel) is left out.
class MemoryPressureMonitor : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        qint64 residentBytes = 0; // 0: the resident memory is not watched
        double stallPercent = 0;  // 0: the system's pressure is not watched
    };
    struct Options
    {
        // Asked before every reading, so that a configuration loaded later takes effect.
        std::function<Limits()> limits;
        std::chrono::milliseconds interval{5000};
        QString statmPath = QStringLiteral("/proc/self/statm");
        QString pressurePath = QStringLiteral("/proc/pressure/memory");
    };
    enum class Source { None, ResidentMemory, SystemPressure };

    explicit MemoryPressureMonitor(Options options, QObject *parent = nullptr);

    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }

    // Takes one reading; answers the source that raised a warning now, or None.
    Source check();

    // The readings, nothing when the file is missing or not as expected.
    static std::optional<qint64> residentBytes(const QString &statmPath);
    static std::optional<double> stallPercent(const QString &pressurePath);

Q_SIGNALS:
    void memoryWarningRaised(pt::MemoryPressureMonitor::Source source);

private:
    Options m_options;
    QTimer m_timer;
    bool m_underPressure = false;
};

} // namespace pt
