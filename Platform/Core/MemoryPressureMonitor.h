#pragma once

#include "Platform/Core/FreedMemory.h"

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
// Below the bound it has the allocator give its free memory back whenever the resident memory
// has grown by a step since its lowest reading: what a long sync frees stays in the allocator's
// arenas otherwise, and only a trim returns it.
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
        // The growth of resident memory that has the allocator give its free memory back
        // (0: never), and how that is asked: off the calling thread.
        qint64 freedMemoryStepBytes = 32 * 1024 * 1024;
        std::function<void()> returnFreedMemory = &FreedMemory::returnToSystem;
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
    void returnFreedMemoryAfterGrowth(qint64 resident);

    Options m_options;
    QTimer m_timer;
    bool m_underPressure = false;
    std::optional<qint64> m_lowestResident; // since the allocator was last asked
};

} // namespace pt
