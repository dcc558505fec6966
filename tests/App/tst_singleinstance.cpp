#include "App/InstanceLock.h"
#include "App/InstanceSocket.h"
#include "App/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kReceivedLink = QStringLiteral("Opening a link handed over by a later instance");
const QString kCameForward = QStringLiteral("Coming forward for a later instance");
const QString kResetLink = QStringLiteral("pulsetidedemo-debug://reset/T-1");

// A listener on a socket path that runs as another user (nobody), counting what reaches it.
// Only root can make one; the child process binds as root, then drops to nobody and listens,
// so the kernel records nobody as the listener.
class ForeignListener
{
public:
    ~ForeignListener() { stop(); }

    bool start(const QString &path)
    {
        const QByteArray socketPath = QFile::encodeName(path);
        int ready[2], stop[2], result[2];
        if (::pipe(ready) != 0 || ::pipe(stop) != 0 || ::pipe(result) != 0)
            return false;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(stop[1]);
            ::close(result[0]);
            serve(socketPath.constData(), ready[1], stop[0], result[1]);
        }
        ::close(ready[1]);
        ::close(stop[0]);
        ::close(result[1]);
        m_stop = stop[1];
        m_result = result[0];
        char status = 0;
        const bool listening = ::read(ready[0], &status, 1) == 1 && status == 'L';
        ::close(ready[0]);
        return m_pid > 0 && listening;
    }

    // Stops the listener; answers {connections, bytes} that reached it.
    std::pair<qint64, qint64> stop()
    {
        std::pair<qint64, qint64> counts{-1, -1};
        if (m_pid <= 0)
            return counts;
        ::close(m_stop);
        qint64 values[2] = {-1, -1};
        if (::read(m_result, values, sizeof values) == sizeof values)
            counts = {values[0], values[1]};
        ::close(m_result);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        return counts;
    }

private:
    // Runs in the forked child: system calls only.
    [[noreturn]] static void serve(const char *path, int ready, int stop, int result)
    {
        const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
        ::unlink(path);
        const bool bound =
            listener >= 0 &&
            ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
            ::setgid(65534) == 0 && ::setuid(65534) == 0 && ::listen(listener, 8) == 0;
        const char status = bound ? 'L' : 'F';
        (void)!::write(ready, &status, 1);
        qint64 counts[2] = {0, 0};
        pollfd watched[2] = {{listener, POLLIN, 0}, {stop, POLLIN, 0}};
        while (bound && ::poll(watched, 2, -1) >= 0 && !(watched[1].revents & (POLLIN | POLLHUP))) {
            if (!(watched[0].revents & POLLIN))
                continue;
            const int connection = ::accept(listener, nullptr, nullptr);
            if (connection < 0)
                continue;
            ++counts[0];
            pollfd readable{connection, POLLIN, 0};
            char buffer[512];
            while (::poll(&readable, 1, 2000) > 0) {
                const ssize_t n = ::read(connection, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                counts[1] += n;
            }
            ::close(connection);
        }
        (void)!::write(result, counts, sizeof counts);
        ::_exit(0);
    }

    pid_t m_pid = -1;
    int m_stop = -1;
    int m_result = -1;
};

ino_t inodeOf(const QString &path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

// One instance per data folder, with the real program: later instances hand over and go, a
// crashed owner's leftovers are taken over, and a listener that is not ours gets nothing.
class TestSingleInstance : public QObject
{
    Q_OBJECT

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
        env.insert(QStringLiteral("PT_AUDIO_SINK"), QStringLiteral("fakesink"));
        env.remove(QStringLiteral("PULSETIDE_HOME"));
        return env;
    }

    std::unique_ptr<QProcess> launch(const QStringList &extra = {})
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment());
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(QStringLiteral(PT_APP_BINARY),
                       QStringList{QStringLiteral("--home"), m_home->path()} + extra);
        return process;
    }

    // A later instance, run to its end: its exit code and what it printed.
    std::pair<int, QString> runLater(const QStringList &extra)
    {
        auto process = launch(extra);
        if (!process->waitForFinished(30000)) {
            process->kill();
            process->waitForFinished();
            return {-1, QStringLiteral("did not end")};
        }
        return {process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1,
                QString::fromLocal8Bit(process->readAll())};
    }

    QString socketPath() const { return InstanceSocket::path(m_home->path()); }

    // Whether an owner listens on the data folder's socket.
    bool serving() const
    {
        QLocalSocket probe;
        probe.connectToServer(socketPath());
        return probe.waitForConnected(2000);
    }

    static QString output(QProcess &process, QString &seen)
    {
        seen += QString::fromLocal8Bit(process.readAll());
        return seen;
    }

    static void stopOwner(QProcess &process)
    {
        process.terminate();
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished();
        }
    }

private Q_SLOTS:
    void init()
    {
        m_home.emplace();
        m_runtime.emplace();
        QVERIFY(m_home->isValid() && m_runtime->isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    }
    void cleanup()
    {
        m_home.reset();
        m_runtime.reset();
    }

    // The lock itself, in this process: flock() keeps a second open of the file out just as
    // it keeps another process out.
    void lockFile_data()
    {
        QTest::addColumn<QString>("before"); // "none", "leftover", "held", "qlockfile", "wide", "link", "fifo"
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("modeAfter"); // -1: the file is not ours to check
        using O = InstanceLock::Outcome;
        QTest::newRow("no file") << "none" << int(O::Locked) << 0600;
        QTest::newRow("left by a crashed owner") << "leftover" << int(O::Locked) << 0600;
        QTest::newRow("held by a live owner") << "held" << int(O::HeldElsewhere) << -1;
        QTest::newRow("held by an earlier version") << "qlockfile" << int(O::HeldElsewhere) << -1;
        QTest::newRow("left open to others") << "wide" << int(O::Locked) << 0600;
        QTest::newRow("symbolic link") << "link" << int(O::PermissionDenied) << -1;
        // Opening a FIFO for reading waits for a writer: start-up would hang there.
        QTest::newRow("FIFO in its place") << "fifo" << int(O::PermissionDenied) << -1;
    }
    void lockFile()
    {
        QFETCH(QString, before);
        QFETCH(int, expected);
        QFETCH(int, modeAfter);
        const QString path = m_home->filePath(QStringLiteral("pulsetide.lock"));
        const QString target = m_home->filePath(QStringLiteral("elsewhere"));
        InstanceLock other(path);
        QLockFile earlier(path);
        if (before == "leftover" || before == "wide") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.setPermissions(before == "wide" ? QFile::ReadOwner | QFile::WriteOwner |
                                                               QFile::ReadOther | QFile::ReadGroup
                                                         : QFile::ReadOwner | QFile::WriteOwner));
        } else if (before == "held") {
            QCOMPARE(other.tryLock(), InstanceLock::Outcome::Locked);
        } else if (before == "qlockfile") {
            QVERIFY(earlier.tryLock(0));
        } else if (before == "link") {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            QVERIFY(QFile::link(target, path));
        } else if (before == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }

        {
            InstanceLock lock(path);
            QCOMPARE(int(lock.tryLock()), expected);
            QCOMPARE(lock.isLocked(), expected == int(InstanceLock::Outcome::Locked));
            if (modeAfter >= 0) {
                struct stat info = {};
                QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info), 0);
                QCOMPARE(int(info.st_mode & 07777), modeAfter);
            }
        }
        if (expected == int(InstanceLock::Outcome::Locked))
            QVERIFY(!QFile::exists(path)); // a clean end leaves no lock behind
        else
            QVERIFY(QFileInfo::exists(path)); // the holder's, or the link, stays
        if (before == "link")
            QVERIFY(QFile::exists(target));
    }

    // Start-up opens the database as soon as the folder is this process's: only the owner runs
    // that work, and it runs before the socket is set up.
    void workForTheOwnerRunsOnlyOnceTheFolderIsOurs_data()
    {
        QTest::addColumn<bool>("lockIsALink");
        QTest::addColumn<int>("outcome");
        QTest::newRow("free folder") << false << int(SingleInstance::Outcome::Primary);
        QTest::newRow("lock file planted as a link")
            << true << int(SingleInstance::Outcome::Refused);
    }
    void workForTheOwnerRunsOnlyOnceTheFolderIsOurs()
    {
        QFETCH(bool, lockIsALink);
        QFETCH(int, outcome);
        if (lockIsALink) {
            QVERIFY(QFile::link(m_home->filePath(QStringLiteral("elsewhere")),
                                m_home->filePath(QStringLiteral("pulsetide.lock"))));
        }
        SingleInstance instance(m_home->path());
        int runs = 0;
        bool listeningWhenRun = false;
        QCOMPARE(int(instance.start({}, [&] {
                     ++runs;
                     listeningWhenRun = instance.isListening();
                 })),
                 outcome);
        const bool owner = outcome == int(SingleInstance::Outcome::Primary);
        QCOMPARE(runs, owner ? 1 : 0);
        QVERIFY(!listeningWhenRun);
        QCOMPARE(instance.isListening(), owner);
    }

    void laterInstancesHandOverAndTheOwnerKeepsServing()
    {
        auto owner = launch();
        QTRY_VERIFY_WITH_TIMEOUT(serving(), 20000);
        QString seen;

        for (const QStringList &arguments :
             {QStringList{kResetLink}, QStringList{}, QStringList{kResetLink}}) {
            const auto [code, printed] = runLater(arguments);
            QVERIFY2(code == 0, qPrintable(printed));
            QCOMPARE(owner->state(), QProcess::Running);
            QVERIFY(serving()); // the later instance left the owner's socket in place
        }
        QTRY_COMPARE_WITH_TIMEOUT(output(*owner, seen).count(kCameForward), 3, 10000);
        QCOMPARE(seen.count(kReceivedLink), 2);
        QVERIFY2(!seen.contains(QLatin1String("T-1")), "the link's token reached the log");
        QVERIFY(QFile::exists(socketPath()));
        QVERIFY(socketPath().startsWith(m_runtime->path() + QLatin1Char('/')));

        stopOwner(*owner);
        QCOMPARE(owner->exitCode(), 0);
        // A clean end leaves neither the socket nor the lock behind.
        QVERIFY(!QFile::exists(socketPath()));
        QVERIFY(!QFile::exists(m_home->filePath(QStringLiteral("pulsetide.lock"))));
    }

    // Arguments without Qt's own options let the folder be taken before Qt starts; with them
    // (here "-platform offscreen"), Qt takes its options out first. Owner and later instance
    // find each other whichever way each one started, and the owner's database is open.
    void instancesMeetWithOrWithoutQtsOwnOptions_data()
    {
        QTest::addColumn<bool>("ownerGivesQtOptions");
        QTest::addColumn<bool>("laterGivesQtOptions");
        QTest::newRow("neither") << false << false;
        QTest::newRow("the owner") << true << false;
        QTest::newRow("the later instance") << false << true;
    }
    void instancesMeetWithOrWithoutQtsOwnOptions()
    {
        QFETCH(bool, ownerGivesQtOptions);
        QFETCH(bool, laterGivesQtOptions);
        const QStringList qtOptions{QStringLiteral("-platform"), QStringLiteral("offscreen")};
        auto owner = launch(ownerGivesQtOptions ? qtOptions : QStringList());
        QTRY_VERIFY_WITH_TIMEOUT(serving(), 20000);
        QString seen;
        QTRY_VERIFY_WITH_TIMEOUT(output(*owner, seen).contains(QLatin1String("DB path: ")), 10000);

        const auto [code, printed] =
            runLater((laterGivesQtOptions ? qtOptions : QStringList()) + QStringList{kResetLink});
        QVERIFY2(code == 0, qPrintable(printed));
        QTRY_VERIFY_WITH_TIMEOUT(output(*owner, seen).contains(kReceivedLink), 10000);
        QCOMPARE(owner->state(), QProcess::Running);
        QVERIFY(QFile::exists(m_home->filePath(QStringLiteral("Documents/pulsetide.sqlite3"))));
        stopOwner(*owner);
        QCOMPARE(owner->exitCode(), 0);
        QVERIFY2(output(*owner, seen).contains(QLatin1String("Ready to terminate")),
                 qPrintable(seen));
    }

    void crashedOwnersLeftoversAreTakenOver()
    {
        auto crashed = launch();
        QTRY_VERIFY_WITH_TIMEOUT(serving(), 20000);
        crashed->kill();
        QVERIFY(crashed->waitForFinished(10000));
        QVERIFY(QFile::exists(m_home->filePath(QStringLiteral("pulsetide.lock"))));
        QVERIFY(QFile::exists(socketPath()));

        auto next = launch({kResetLink});
        QTRY_VERIFY_WITH_TIMEOUT(serving(), 20000);
        QCOMPARE(next->state(), QProcess::Running);
        const auto [code, printed] = runLater({kResetLink});
        QVERIFY2(code == 0, qPrintable(printed));
        QString seen;
        QTRY_COMPARE_WITH_TIMEOUT(output(*next, seen).count(kReceivedLink), 1, 10000);
        stopOwner(*next);
    }

    void listenerOfAnotherUserNeverReceivesALink_data()
    {
        QTest::addColumn<bool>("folderOwned"); // a live process holds the data folder
        QTest::newRow("folder owned by a live process") << true;
        QTest::newRow("folder free") << false;
    }
    void listenerOfAnotherUserNeverReceivesALink()
    {
        QFETCH(bool, folderOwned);
        if (::geteuid() != 0)
            QSKIP("making a listener of another user needs root");
        // Nobody must be able to reach the socket's folder to bind there.
        QVERIFY(::chmod(QFile::encodeName(m_runtime->path()).constData(), 0700) == 0);
        QLockFile lock(m_home->filePath(QStringLiteral("pulsetide.lock")));
        if (folderOwned)
            QVERIFY(lock.tryLock(0));
        ForeignListener foreign;
        QVERIFY(foreign.start(socketPath()));

        if (folderOwned) {
            // The link can be neither handed over nor acted on here: refused, with a reason.
            const auto [code, printed] = runLater({kResetLink});
            QCOMPARE(code, 1);
            QVERIFY2(printed.contains(QLatin1String("belongs to another user")),
                     qPrintable(printed));
            QVERIFY(!printed.contains(QLatin1String("T-1")));
        } else {
            // The folder is free: this instance owns it, acts on the link itself and takes the
            // name over (the probe waits for the new socket, so it never talks to the stranger).
            const ino_t foreignSocket = inodeOf(socketPath());
            auto owner = launch({kResetLink});
            QTRY_VERIFY_WITH_TIMEOUT(inodeOf(socketPath()) != foreignSocket, 20000);
            QTRY_VERIFY_WITH_TIMEOUT(serving(), 20000);
            QCOMPARE(owner->state(), QProcess::Running);
            stopOwner(*owner);
        }
        const auto [connections, bytes] = foreign.stop();
        QCOMPARE(bytes, qint64(0));
        if (!folderOwned)
            QCOMPARE(connections, qint64(0));
    }

    void socketFolder_data()
    {
        QTest::addColumn<QString>("runtime"); // "private", "unset", "open", "link", "relative"
        QTest::addColumn<bool>("usesRuntime");
        QTest::newRow("private runtime folder") << "private" << true;
        QTest::newRow("no runtime folder") << "unset" << false;
        QTest::newRow("runtime folder open to others") << "open" << false;
        QTest::newRow("runtime folder is a link") << "link" << false;
        QTest::newRow("relative runtime folder") << "relative" << false;
    }
    void socketFolder()
    {
        QFETCH(QString, runtime);
        QFETCH(bool, usesRuntime);
        const QString runtimePath = m_runtime->path();
        QVERIFY(::chmod(QFile::encodeName(runtimePath).constData(),
                        runtime == QLatin1String("open") ? 0755 : 0700) == 0);
        const QString link = m_home->filePath(QStringLiteral("runtime-link"));
        if (runtime == QLatin1String("unset")) {
            qunsetenv("XDG_RUNTIME_DIR");
        } else if (runtime == QLatin1String("link")) {
            QVERIFY(QFile::link(runtimePath, link));
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(link));
        } else if (runtime == QLatin1String("relative")) {
            qputenv("XDG_RUNTIME_DIR", "runtime");
        }

        const QString expected =
            usesRuntime ? runtimePath : m_home->filePath(QStringLiteral("run"));
        QCOMPARE(InstanceSocket::folder(m_home->path()), expected);
        QVERIFY(socketPath().startsWith(expected + QLatin1Char('/')));
        QVERIFY(InstanceSocket::isPrivateFolder(expected));
        // The same folder under another name gives the same socket.
        const QString alias = m_runtime->filePath(QStringLiteral("home-alias"));
        QVERIFY(QFile::link(m_home->path(), alias));
        QCOMPARE(InstanceSocket::path(alias), socketPath());
    }

private:
    std::optional<QTemporaryDir> m_home;
    std::optional<QTemporaryDir> m_runtime;
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
