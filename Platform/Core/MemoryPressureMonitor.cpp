/*
 * Every interval the timer runs check(), which reads this process's resident memory from statm and
 * the kernel's memory stall share from the pressure file, and compares them with limits fetched
 * fresh for each reading. On the first reading over a bound it logs, posts the memory warning,
 * purges every registered cache, asks the allocator to return freed memory and emits
 * memoryWarningRaised. m_underPressure blocks further warnings until a reading is under both
 * bounds. m_lowestResident is the baseline for trims done while below the bounds. check() may also
 * be called directly, without start().
 */
#include "Platform/Core/MemoryPressureMonitor.h"

#include "Platform/Core/Logging.h"
#include "Platform/Core/MemoryWarning.h"

#include <QFile>
#include <QRegularExpression>
#include <unistd.h>

namespace pt {

namespace {

std::optional<QByteArray> readSmallFile(const QString &path)
{
    QFile file(path);
    // Files under /proc report no size; read what is there, which is a line or two.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // At most 4096 bytes are read. A file that cannot be opened, such as a pressure file on a
    // kernel without PSI, gives nullopt, and callers treat that source as unreadable.
    return file.read(4096);
}

} // namespace

MemoryPressureMonitor::MemoryPressureMonitor(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options))
{
    m_timer.setInterval(m_options.interval);
    // The source that check() returns is dropped here; listeners get it through
    // memoryWarningRaised instead.
    connect(&m_timer, &QTimer::timeout, this, [this] { check(); });
}

void MemoryPressureMonitor::start()
{
    m_timer.start();
}

void MemoryPressureMonitor::stop()
{
    m_timer.stop();
}

std::optional<qint64> MemoryPressureMonitor::residentBytes(const QString &statmPath)
{
    const auto contents = readSmallFile(statmPath);
    if (!contents)
        return std::nullopt;
    // simplified() trims the newline and collapses runs of spaces. For example "5000 350 120 ..."
    // splits into fields whose second, "350", is the resident page count: 350 × 4096 = 1433600
    // bytes.
    const QList<QByteArray> fields = contents->simplified().split(' ');
    if (fields.size() < 2)
        return std::nullopt;
    bool ok = false;
    const qint64 pages = fields.at(1).toLongLong(&ok);
    // sysconf returns -1 on failure, so a page size that is not positive yields no reading.
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (!ok || pages < 0 || pageSize <= 0)
        return std::nullopt;
    return pages * qint64(pageSize);
}

std::optional<double> MemoryPressureMonitor::stallPercent(const QString &pressurePath)
{
    const auto contents = readSmallFile(pressurePath);
    if (!contents)
        return std::nullopt;
    // The pattern is compiled once. MultilineOption lets ^ match at the start of the "some" line
    // wherever it sits, so the "full" line is never taken. For example "some avg10=1.25
    // avg60=0.80" captures 1.25.
    static const QRegularExpression some(QStringLiteral(R"(^some\s.*\bavg10=([0-9.]+))"),
                                         QRegularExpression::MultilineOption);
    const auto match = some.match(QString::fromLatin1(*contents));
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double percent = match.captured(1).toDouble(&ok);
    return ok ? std::optional<double>(percent) : std::nullopt;
}

MemoryPressureMonitor::Source MemoryPressureMonitor::check()
{
    // Without a limits function both limits are zero and no bound is watched; a trim can still
    // happen.
    const Limits limits = m_options.limits ? m_options.limits() : Limits{};
    Source source = Source::None;
    const bool trims = m_options.freedMemoryStepBytes > 0 && m_options.returnFreedMemory;
    // statm is read only when a resident bound is set or trims are enabled.
    const auto resident =
        limits.residentBytes > 0 || trims ? residentBytes(m_options.statmPath) : std::nullopt;
    if (limits.residentBytes > 0 && resident && *resident > limits.residentBytes)
        source = Source::ResidentMemory;
    // The pressure file is read only when resident memory has not already triggered.
    if (source == Source::None && limits.stallPercent > 0) {
        const auto stall = stallPercent(m_options.pressurePath);
        if (stall && *stall > limits.stallPercent)
            source = Source::SystemPressure;
    }
    if (source == Source::None) {
        // An unreadable source counts as under its bound, so it also clears the latch.
        m_underPressure = false;
        if (trims && resident)
            returnFreedMemoryAfterGrowth(*resident);
        return Source::None;
    }
    if (m_underPressure)
        return Source::None; // this crossing was answered already
    m_underPressure = true;
    qCWarning(lcCore) << (source == Source::ResidentMemory
                              ? "Memory warning: resident memory over its bound"
                              : "Memory warning: the system reports memory pressure");
    MemoryWarning::post();
    MemoryPressure::purgeAll();
    // What the caches let go is free only inside the allocator until it is handed back.
    if (trims) {
        m_options.returnFreedMemory();
        // The trim baseline becomes the reading taken before the purge. If statm could not be read
        // it becomes empty, and the next reading below the bounds starts a new baseline.
        m_lowestResident = resident;
    }
    Q_EMIT memoryWarningRaised(source);
    return source;
}

void MemoryPressureMonitor::returnFreedMemoryAfterGrowth(qint64 resident)
{
    // For example, with a 32 MiB step and a lowest reading of 200 MiB, a reading of 240 MiB grows
    // by 40 MiB, so a trim is requested and 240 MiB becomes the new baseline. A reading of 220 MiB
    // after that only lowers the baseline to 220 MiB.
    if (!m_lowestResident || resident < *m_lowestResident)
        m_lowestResident = resident;
    if (resident - *m_lowestResident < m_options.freedMemoryStepBytes)
        return;
    m_options.returnFreedMemory();
    // Measured afresh from here: the trim brings the readings down, or the memory is in use.
    m_lowestResident = resident;
}

} // namespace pt
