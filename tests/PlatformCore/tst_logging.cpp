/*
 * Checks the logging layer. Logging::functionName must cut a compiler's function signature down to
 * its qualified name, and a capture callback must receive each fully formatted line. Lines sent to
 * the console sink must survive the writer thread being ended. StderrToFile points descriptor 2 at
 * a file so console output can be read back, and loggingThreadRuns looks for a thread named
 * pt.logging under /proc, so these checks need Linux.
 */
#include "Platform/Core/Logging.h"
#include "Support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace pt;

// This category name is what the regular expression and the line filter below match on.
Q_LOGGING_CATEGORY(lcLoggingTest, "pt.loggingtest")

// Points the process's stderr at a file while it lives.
class StderrToFile
{
public:
    explicit StderrToFile(const QString &path)
    {
        // Output still buffered by stdio is flushed first, so it reaches the old stderr and not
        // the file.
        std::fflush(stderr);
        // The original descriptor is kept as a duplicate so the destructor can put it back.
        m_saved = ::dup(STDERR_FILENO);
        // Without O_CREAT the file must already exist; the test passes a QTemporaryFile it has
        // opened, and after dup2 only descriptor 2 stays on it.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~StderrToFile()
    {
        // Flushing before restoring sends whatever was buffered during the redirect into the file.
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
    // Copies are forbidden because each one would restore and close the same saved descriptor.
    StderrToFile(const StderrToFile &) = delete;
    StderrToFile &operator=(const StderrToFile &) = delete;

private:
    int m_saved = -1;
};

bool loggingThreadRuns()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        // Each entry under /proc/self/task is one thread, and its comm file holds the thread's
        // name plus a newline, hence the trim.
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "pt.logging")
            return true;
    }
    return false;
}

class TestLogging : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A log line names its function, not the whole C++ signature.
    void functionNames_data()
    {
        QTest::addColumn<QByteArray>("signature");
        QTest::addColumn<QString>("name");
        // The return type, the parameter list and a trailing const are all dropped.
        QTest::newRow("member with return type")
            << QByteArray("void pt::detail::NetworkWorker::finished(const std::shared_ptr<Job>&, "
                          "QNetworkReply*)")
            << "pt::detail::NetworkWorker::finished";
        QTest::newRow("const member") << QByteArray("int pt::A::count() const") << "pt::A::count";
        QTest::newRow("template return type")
            << QByteArray("std::optional<std::pair<int, int> > pt::f(int)") << "pt::f";
        // The [with ...] clause is removed, while the template parameter in the class name stays.
        QTest::newRow("template class")
            << QByteArray("pt::Promise<T>::then(F) [with T = int]") << "pt::Promise<T>::then";
        // The lambda suffix is removed, leaving the member that encloses it.
        QTest::newRow("lambda inside a member")
            << QByteArray("pt::Session::start()::<lambda()>") << "pt::Session::start";
        QTest::newRow("anonymous namespace")
            << QByteArray("void {anonymous}::messageHandler(QtMsgType)")
            << "{anonymous}::messageHandler";
        QTest::newRow("call operator")
            << QByteArray("void pt::Task::operator()(int) const") << "pt::Task::operator()";
        QTest::newRow("constructor") << QByteArray("pt::Bundle::Bundle()") << "pt::Bundle::Bundle";
        QTest::newRow("no parentheses") << QByteArray("main") << "main";
        QTest::newRow("empty") << QByteArray("") << "";
    }
    void functionNames()
    {
        QFETCH(QByteArray, signature);
        // QTEST compares the result with the name column of the current row.
        QTEST(Logging::functionName(signature.constData()), "name");
    }

    void linesCarryLevelCategoryPlaceAndFunction()
    {
        QStringList lines;
        std::mutex mutex; // guards lines; the logging thread and this one
        Logging::setCapture([&](QtMsgType, const QString &line) {
            std::lock_guard lock(mutex);
            lines.append(line);
        });
        qCWarning(lcLoggingTest) << "disk full";
        // Capture is cleared and sinks detached before checking, so no later line reaches this
        // lambda, whose captured locals are about to go.
        Logging::setCapture({});
        Logging::detachAllSinks();
        // The lock keeps this read from overlapping an append from the logging thread.
        std::lock_guard lock(mutex);
        QCOMPARE(lines.size(), 1);
        // Expected shape: level in brackets, category, file and line, the function as functionName
        // gives it, then the message.
        QVERIFY2(lines.first().contains(QRegularExpression(
                     "^\\[warning\\] pt\\.loggingtest tst_logging\\.cpp:\\d+ "
                     "TestLogging::linesCarryLevelCategoryPlaceAndFunction: disk full$")),
                 qPrintable(lines.first()));
    }

    // Lines queued for the writer when it ends are written before it goes; later lines, from
    // any thread, are written at once, in order, and start no thread again.
    void endingTheWriterLosesNoLine()
    {
        QTemporaryFile file;
        QVERIFY(file.open());
        Logging::flush(); // an earlier test's lines go to the old stderr
        {
            StderrToFile redirect(file.fileName());
            Logging::attachConsoleSink();
            for (int i = 0; i < 200; ++i)
                qCInfo(lcLoggingTest) << "queued" << i;
            // Ending the writer must drain all 200 queued lines before its thread goes; the next
            // check finds no thread named pt.logging.
            Logging::endWriterThread();
            QVERIFY(!loggingThreadRuns());
            std::thread other([] { qCInfo(lcLoggingTest) << "from another thread"; });
            other.join();
            qCInfo(lcLoggingTest) << "after the end";
            Logging::flush(); // nothing left to wait for
            QVERIFY(!loggingThreadRuns());
            Logging::detachAllSinks();
        }
        // Only this test's lines: Qt may add its own warnings about the environment.
        const QStringList lines = QString::fromUtf8(file.readAll())
                                      .split(u'\n', Qt::SkipEmptyParts)
                                      .filter(QStringLiteral("pt.loggingtest"));
        // 202 is the 200 queued lines, then one from the other thread and one from this one, in
        // that order.
        QCOMPARE(lines.size(), 202);
        for (int i = 0; i < 200; ++i)
            QVERIFY2(lines.at(i).endsWith(QStringLiteral("queued %1").arg(i)),
                     qPrintable(lines.at(i)));
        QVERIFY(lines.at(200).endsWith(QLatin1String("from another thread")));
        QVERIFY(lines.at(201).endsWith(QLatin1String("after the end")));
    }
};

QTEST_GUILESS_MAIN(TestLogging)
#include "tst_logging.moc"
