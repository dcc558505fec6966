#include "Platform/Core/MemoryCache.h"
#include "Platform/Core/MemoryPressureMonitor.h"
#include "Platform/Core/MemoryWarning.h"
#include "Platform/Core/NotificationCenter.h"

#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using pt::MemoryPressureMonitor;

namespace {

void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

QByteArray statm(qint64 residentPages)
{
    return "50000 " + QByteArray::number(residentPages) + " 300 40 0 900 0\n";
}

QByteArray pressure(const QByteArray &someAvg10)
{
    return "some avg10=" + someAvg10 +
           " avg60=0.50 avg300=0.10 total=123456\n"
           "full avg10=0.00 avg60=0.00 avg300=0.00 total=0\n";
}

} // namespace

// The memory warning's source: the process's resident memory and the system's memory pressure
// read from files in /proc's formats, each against its bound, one warning per crossing.
class TestMemoryPressure : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsTheProcFormats_data()
    {
        QTest::addColumn<QByteArray>("statmText");
        QTest::addColumn<qint64>("resident"); // -1: nothing
        QTest::addColumn<QByteArray>("pressureText");
        QTest::addColumn<double>("stall"); // -1: nothing
        const qint64 page = sysconf(_SC_PAGESIZE);
        QTest::newRow("readings") << statm(1000) << 1000 * page << pressure("12.34") << 12.34;
        QTest::newRow("garbage") << QByteArray("x") << qint64(-1) << QByteArray("full avg10=1")
                                 << -1.0;
        QTest::newRow("empty") << QByteArray() << qint64(-1) << QByteArray() << -1.0;
    }
    void readsTheProcFormats()
    {
        QFETCH(QByteArray, statmText);
        QFETCH(qint64, resident);
        QFETCH(QByteArray, pressureText);
        QFETCH(double, stall);
        writeFile(m_dir.filePath("statm"), statmText);
        writeFile(m_dir.filePath("pressure"), pressureText);
        const auto readResident = MemoryPressureMonitor::residentBytes(m_dir.filePath("statm"));
        const auto readStall = MemoryPressureMonitor::stallPercent(m_dir.filePath("pressure"));
        QCOMPARE(readResident.value_or(-1), resident);
        QCOMPARE(readStall.value_or(-1), stall);
        QVERIFY(!MemoryPressureMonitor::residentBytes(m_dir.filePath("missing")));
    }

    void ownProcessIsReadable()
    {
        const auto resident = MemoryPressureMonitor::residentBytes("/proc/self/statm");
        QVERIFY(resident.has_value());
        QVERIFY(*resident > 0);
    }

    void warnsOncePerCrossing()
    {
        const qint64 page = sysconf(_SC_PAGESIZE);
        MemoryPressureMonitor::Options options;
        options.limits = [page] { return MemoryPressureMonitor::Limits{100 * page, 10}; };
        options.statmPath = m_dir.filePath("statm");
        options.pressurePath = m_dir.filePath("pressure");
        MemoryPressureMonitor monitor(options);

        int warnings = 0;
        const pt::NotificationObserver observer =
            pt::NotificationCenter::defaultCenter().addObserver(
                pt::MemoryWarning::notificationName,
                [&warnings](const pt::Notification &) { ++warnings; });
        pt::MemoryCache<int, int> cache;
        cache.insert(1, 1);

        using Source = MemoryPressureMonitor::Source;
        const auto step = [&](qint64 pages, const QByteArray &stall) {
            writeFile(options.statmPath, statm(pages));
            writeFile(options.pressurePath, pressure(stall));
            return monitor.check();
        };
        QCOMPARE(step(50, "1.00"), Source::None);
        QCOMPARE(warnings, 0);
        QCOMPARE(cache.count(), 1);

        QCOMPARE(step(150, "1.00"), Source::ResidentMemory);
        QCOMPARE(warnings, 1);
        QCOMPARE(cache.count(), 0);                 // the caches gave their entries up too
        QCOMPARE(step(160, "30.00"), Source::None); // still the same crossing
        QCOMPARE(warnings, 1);

        QCOMPARE(step(50, "1.00"), Source::None);
        QCOMPARE(step(50, "30.00"), Source::SystemPressure);
        QCOMPARE(warnings, 2);

        // A bound of 0 turns its source off.
        MemoryPressureMonitor off(MemoryPressureMonitor::Options{
            [] { return MemoryPressureMonitor::Limits{}; }, std::chrono::milliseconds(10),
            options.statmPath, options.pressurePath});
        step(1000, "99.00");
        QCOMPARE(off.check(), Source::None);
    }

    // Below the bound the allocator is asked to give its free memory back each time the
    // resident memory has grown by a step over its lowest reading since it was last asked, and
    // once more with every warning, after the caches gave their entries up.
    void returnsFreedMemoryAfterEachGrowthStep()
    {
        const qint64 page = sysconf(_SC_PAGESIZE);
        int asked = 0;
        MemoryPressureMonitor::Options options;
        options.limits = [page] { return MemoryPressureMonitor::Limits{1000 * page, 0}; };
        options.statmPath = m_dir.filePath("statm");
        options.pressurePath = m_dir.filePath("pressure");
        options.freedMemoryStepBytes = 100 * page;
        options.returnFreedMemory = [&asked] { ++asked; };
        MemoryPressureMonitor monitor(options);
        const auto askedAt = [&](qint64 pages) {
            writeFile(options.statmPath, statm(pages));
            monitor.check();
            return asked;
        };
        QCOMPARE(askedAt(300), 0);
        QCOMPARE(askedAt(390), 0); // less than a step
        QCOMPARE(askedAt(250), 0); // the lowest reading so far
        QCOMPARE(askedAt(360), 1); // a step over it
        QCOMPARE(askedAt(420), 1); // counted from the reading that asked
        QCOMPARE(askedAt(200), 1); // the memory given back
        QCOMPARE(askedAt(310), 2);
        QCOMPARE(askedAt(1200), 3); // the warning
        QCOMPARE(askedAt(1500), 3); // the same crossing
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestMemoryPressure)
#include "tst_memorypressure.moc"
