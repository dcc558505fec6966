/*
 * Tests PulsetideUtility's duration formatting, Documents-based folder paths, folder creation,
 * backup exclusion marking and main-thread dispatch. SystemLogLines installs a capture on
 * pt::SystemLog for as long as it lives, so a test can assert exactly how many lines a call wrote
 * and what they say, including none. Filesystem tests each create their own TempHome and resolve
 * paths against its documents folder. The threading test drives a worker that blocks on the main
 * thread while the main thread keeps its event loop turning.
 */
#include "Platform/Core/Dispatch.h"
#include "Platform/Core/Logging.h"
#include "Support/TestSupport.h"
#include "Utility/PulsetideUtility.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>
#include <atomic>
#include <thread>

namespace {

// Collects the system-log lines written while it lives.
class SystemLogLines
{
public:
    SystemLogLines()
    {
        // The lambda captures this, so the object must stay in place until its destructor clears
        // the capture.
        pt::SystemLog::setCapture([this](const QString &line) {
            std::lock_guard lock(m_mutex);
            m_lines << line;
        });
    }
    // Clearing the capture stops later writes from calling into a destroyed object.
    ~SystemLogLines() { pt::SystemLog::setCapture({}); }

    // Returns a copy under the lock, so callers can iterate while other threads keep writing.
    QStringList lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    mutable std::mutex m_mutex; // guards m_lines; the writer may be any thread
    QStringList m_lines;
};

// QVERIFY returns from this helper only, so a failed open marks the test failed but the caller
// carries on.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

} // namespace

class TestPulsetideUtility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Minutes and two-digit seconds, with minutes never rolled into hours: 3725 is 62×60 + 5,
    // giving 62:05, and 4294967295 is 71582788×60 + 15. Zero gives an empty string unless
    // showZeroSeconds is set.
    void formatsDurations_data()
    {
        QTest::addColumn<uint>("seconds");
        QTest::addColumn<bool>("showZeroSeconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero shown") << 0u << true << "0:00";
        QTest::newRow("zero hidden") << 0u << false << "";
        QTest::newRow("under a minute") << 59u << false << "0:59";
        QTest::newRow("one minute") << 60u << false << "1:00";
        QTest::newRow("single-digit seconds padded") << 65u << true << "1:05";
        QTest::newRow("an hour stays in minutes") << 3600u << false << "60:00";
        QTest::newRow("minutes not capped") << 3725u << false << "62:05";
        QTest::newRow("largest value") << 4294967295u << false << "71582788:15";
    }

    void formatsDurations()
    {
        QFETCH(uint, seconds);
        QFETCH(bool, showZeroSeconds);
        QFETCH(QString, expected);
        QCOMPARE(PulsetideUtility::formattedDurationShowZeroSeconds(seconds, showZeroSeconds),
                 expected);
        // formattedDuration is compared only on rows with showZeroSeconds false, as it matches
        // that setting.
        if (!showZeroSeconds)
            QCOMPARE(PulsetideUtility::formattedDuration(seconds), expected);
    }

    void foldersLieUnderDocuments()
    {
        pt::test::TempHome home;
        const QUrl documents = PulsetideUtility::applicationDocumentsDirectory();
        QVERIFY(documents.isLocalFile());
        // The documents URL is the TempHome documents folder itself, as a local file URL.
        QCOMPARE(documents.toLocalFile(), home.documents());

        const QUrl downloads = PulsetideUtility::downloadDirectory();
        QCOMPARE(downloads.toLocalFile(), QDir(home.documents()).filePath("Downloads"));
        // downloadDirectory only builds the path; creating it is left to
        // createDirectoryPathIfMissing.
        QVERIFY2(!QFileInfo::exists(downloads.toLocalFile()), "the folder is not created here");
        QCOMPARE(PulsetideUtility::applicationDocumentsDirectoryWithSubdirectoryName("Cache")
                     .toLocalFile(),
                 QDir(home.documents()).filePath("Cache"));
    }

    void createsMissingFoldersAndLeavesExistingOnes()
    {
        pt::test::TempHome home;
        SystemLogLines log;
        const QString nested = QDir(home.documents()).filePath("a/b/c");
        // Three missing levels are created in one call.
        QVERIFY(PulsetideUtility::createDirectoryPathIfMissing(QUrl::fromLocalFile(nested)));
        QVERIFY(QFileInfo(nested).isDir());

        const QString kept = QDir(nested).filePath("kept.txt");
        touch(kept);
        // A second call on the existing folder succeeds without clearing it, and neither call
        // logs.
        QVERIFY(PulsetideUtility::createDirectoryPathIfMissing(QUrl::fromLocalFile(nested)));
        QVERIFY2(QFileInfo::exists(kept), "an existing folder keeps its contents");
        QVERIFY(log.lines().isEmpty());
    }

    void folderCreationFailureIsLogged()
    {
        pt::test::TempHome home;
        SystemLogLines log;
        // A file stands where a parent folder should be.
        const QString blocker = QDir(home.documents()).filePath("blocker");
        touch(blocker);
        const QUrl below = QUrl::fromLocalFile(QDir(blocker).filePath("child"));
        // Both a path below a file and a path that is a file fail, each writing one line with the
        // ERROR prefix.
        QVERIFY(!PulsetideUtility::createDirectoryPathIfMissing(below));
        QVERIFY(!PulsetideUtility::createDirectoryPathIfMissing(QUrl::fromLocalFile(blocker)));
        const QStringList lines = log.lines();
        QCOMPARE(lines.size(), 2);
        for (const QString &line : lines)
            QVERIFY2(line.startsWith(QStringLiteral("ERROR: ")), qPrintable(line));
    }

    void marksItemsExcludedFromBackup()
    {
        pt::test::TempHome home;
        SystemLogLines log;
        const QString file = QDir(home.documents()).filePath("track.mp3");
        touch(file);
        const QUrl url = QUrl::fromLocalFile(file);
        // A freshly written file is not excluded until the attribute is added.
        QVERIFY(!PulsetideUtility::isExcludedFromBackup(url));
        QVERIFY(PulsetideUtility::addSkipBackupAttributeToItemAtURL(url));
        QVERIFY(PulsetideUtility::isExcludedFromBackup(url));
        // Folders can be marked as well (the Downloads folder).
        QVERIFY(PulsetideUtility::addSkipBackupAttributeToItemAtURL(
            QUrl::fromLocalFile(home.documents())));
        QVERIFY(log.lines().isEmpty());
    }

    void backupExclusionOfMissingItemAnswersNoSilently()
    {
        pt::test::TempHome home;
        SystemLogLines log;
        const QUrl missing = QUrl::fromLocalFile(QDir(home.documents()).filePath("gone.mp3"));
        // A missing item returns false without logging and without creating the file.
        QVERIFY(!PulsetideUtility::addSkipBackupAttributeToItemAtURL(missing));
        QVERIFY(!QFileInfo::exists(missing.toLocalFile()));
        QVERIFY(log.lines().isEmpty());
    }

    void backupExclusionFailureIsLogged()
    {
        // procfs takes no user attributes, so marking one of its files fails.
        const QString procFile = QStringLiteral("/proc/self/status");
        // Skips where /proc is absent, since this failure case depends on it.
        if (!QFileInfo::exists(procFile))
            QSKIP("no procfs");
        SystemLogLines log;
        QVERIFY(
            !PulsetideUtility::addSkipBackupAttributeToItemAtURL(QUrl::fromLocalFile(procFile)));
        QCOMPARE(log.lines().size(), 1);
        // The message names the item by its file name, here status.
        QVERIFY2(
            log.lines().first().startsWith(QStringLiteral("Error excluding status from backup ")),
            qPrintable(log.lines().first()));
    }

    void executesOnTheMainThreadAndWaits()
    {
        QThread *mainThread = QThread::currentThread();
        QThread *ranOn = nullptr;
        bool ranBeforeReturn = false;
        std::atomic_bool finished = false;
        // The worker blocks in pt_executeOnMainThread until the main thread runs the block, so
        // ranOn is already set when the call returns.
        std::thread worker([&] {
            PulsetideUtility::pt_executeOnMainThread([&] { ranOn = QThread::currentThread(); });
            ranBeforeReturn = ranOn != nullptr;
            PulsetideUtility::pt_executeOnMainThread({}); // nothing given, nothing done
            finished = true;
        });
        // QTRY_VERIFY_WITH_TIMEOUT keeps processing events on the main thread; a plain join here
        // would leave the queued block unrun and the worker blocked forever.
        QTRY_VERIFY_WITH_TIMEOUT(finished, 5000);
        worker.join();
        // ranOn and ranBeforeReturn are plain values, read only after join, so the join orders
        // them after the worker's writes.
        QCOMPARE(ranOn, mainThread);
        QVERIFY(ranBeforeReturn);

        // On the main thread the block runs inline, before the call returns.
        int runs = 0;
        PulsetideUtility::pt_executeOnMainThread([&] { ++runs; });
        QCOMPARE(runs, 1);
    }
};

QTEST_GUILESS_MAIN(TestPulsetideUtility)
#include "tst_pulsetideutility.moc"
