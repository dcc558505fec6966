#include "Platform/Core/NetworkInformationBackend.h"
#include "Platform/Net/UrlSession/DownloadAnswer.h"
#include "Platform/Net/UrlSession/NetworkMonitor.h"
#include "Platform/Net/UrlSession/ResumeData.h"
#include "Platform/Net/UrlSession/SessionJournal.h"
#include "Platform/Net/UrlSession/UrlError.h"
#include "Platform/Net/UrlSession/UrlSession.h"
#include "Support/TestSupport.h"
#include "tools/brand-server/BrandServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <atomic>
#include <limits>
#include <mutex>

using namespace pt;
using namespace pt::brandserver;

Q_DECLARE_METATYPE(pt::brandserver::MediaControls)

namespace {

// Records what a session reports; the finished body is moved out during the call, as the
// delegate contract asks.
class RecordingDelegate : public UrlSessionDelegate
{
public:
    explicit RecordingDelegate(QString keepDir) : m_keepDir(std::move(keepDir)) {}

    void didWriteData(UrlSession &, const UrlSessionTaskPtr &, qint64, qint64 total,
                      qint64 expected) override
    {
        std::lock_guard lock(m_mutex);
        m_written = total;
        if (expected >= 0 && total > expected)
            ++m_overshoots;
    }
    void didResumeAtOffset(UrlSession &, const UrlSessionTaskPtr &, qint64 offset, qint64) override
    {
        std::lock_guard lock(m_mutex);
        m_resumeOffsets.append(offset);
    }
    void didFinishDownloadingToFile(UrlSession &, const UrlSessionTaskPtr &task,
                                    const QString &location) override
    {
        const QString kept = QDir(m_keepDir).filePath(QString::number(task->taskIdentifier()));
        QFile::rename(location, kept);
        std::lock_guard lock(m_mutex);
        m_finished.append(kept);
    }
    void didCompleteWithError(UrlSession &, const UrlSessionTaskPtr &,
                              const std::optional<Error> &error) override
    {
        std::lock_guard lock(m_mutex);
        m_completions.append(error ? error->code : 0);
    }

    QStringList finished() const
    {
        std::lock_guard lock(m_mutex);
        return m_finished;
    }
    QList<int> completions() const
    {
        std::lock_guard lock(m_mutex);
        return m_completions;
    }
    QList<qint64> resumeOffsets() const
    {
        std::lock_guard lock(m_mutex);
        return m_resumeOffsets;
    }
    qint64 written() const
    {
        std::lock_guard lock(m_mutex);
        return m_written;
    }
    // Write reports whose bytes passed the total they named.
    int overshoots() const
    {
        std::lock_guard lock(m_mutex);
        return m_overshoots;
    }

private:
    const QString m_keepDir;
    mutable std::mutex m_mutex; // guards the fields below; delegate queue and test thread
    QStringList m_finished;
    QList<int> m_completions;
    QList<qint64> m_resumeOffsets;
    qint64 m_written = 0;
    int m_overshoots = 0;
};

// Threads of this process now.
// Threads of a session named `name`: its own thread and its delegate queue's worker, both named
// after it (cut to the 15 bytes the system keeps). Other threads of the process come and go with
// what earlier tests left behind.
int sessionThreadCount(const QString &name)
{
    const QByteArray prefix = name.toUtf8().left(15);
    const QDir tasks(QStringLiteral("/proc/self/task"));
    int count = 0;
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed().startsWith(prefix))
            ++count;
    }
    return count;
}

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(size);
    for (char &c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList partialFiles(const QString &stateDir)
{
    return QDir(UrlSession::partialDirectory(stateDir)).entryList(QDir::Files);
}

// Counts Qt's warnings that contain a text, from any thread, while it lives.
class WarningCounter
{
public:
    explicit WarningCounter(QByteArray text)
    {
        s_text = std::move(text);
        s_count = 0;
        s_previous = qInstallMessageHandler(&WarningCounter::handle);
    }
    ~WarningCounter() { qInstallMessageHandler(s_previous); }
    int count() const { return s_count.load(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtWarningMsg && message.toUtf8().contains(s_text))
            ++s_count;
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline QByteArray s_text;
    static inline std::atomic_int s_count{0}; // any thread that logs
    static inline QtMessageHandler s_previous = nullptr;
};

// A server that answers every request with the same raw bytes, headers and all, and closes:
// what a hostile or broken server sends, which no well-behaved server can be made to.
class RawAnswerServer : public QTcpServer
{
public:
    explicit RawAnswerServer(QByteArray answer) : m_answer(std::move(answer))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_request += socket->readAll();
                    if (!m_request.contains("\r\n\r\n"))
                        return;
                    socket->write(m_answer);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QByteArray request() const { return m_request; }

private:
    const QByteArray m_answer;
    QByteArray m_request;
};

} // namespace

class TestUrlSession : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_home.emplace();
        m_media.emplace();
        m_keep.emplace();
        m_body = randomBytes(300 * 1024);
        writeMedia(QStringLiteral("track.mp3"), m_body);
        m_server.emplace(BrandServerOptions{.fixturesDir = {}, .mediaDir = m_media->path()});
        QVERIFY(m_server->start());
        m_monitor = std::make_unique<FakeNetworkMonitor>(NetworkMonitor::Medium::Wifi);
        m_delegate = std::make_unique<RecordingDelegate>(m_keep->path());
    }
    void cleanup()
    {
        m_session.reset();
        m_server.reset();
    }

    // First: the network information backend loads once per process. The system monitor
    // knows no medium while the application holds the backend back, and learns one (wifi when
    // no backend loads) once it is let go.
    void systemMonitorIsUnknownUntilTheBackendLoads()
    {
        NetworkInformationBackend::hold();
        SystemNetworkMonitor monitor;
        QSignalSpy changed(&monitor, &NetworkMonitor::mediumChanged);
        test::spin(50);
        QVERIFY(!monitor.isKnown());
        NetworkInformationBackend::release();
        QTRY_VERIFY_WITH_TIMEOUT(monitor.isKnown(), 5000);
        QCOMPARE(changed.count(), 1);
    }

    void downloadsTheWholeBodyWithoutContentCoding()
    {
        auto session = makeSession(false, true);
        auto task = session->downloadTaskWithUrl(mediaUrl());
        task->resume();
        QTRY_COMPARE(m_delegate->completions(), QList<int>{0});
        QCOMPARE(m_delegate->finished().size(), 1);
        QCOMPARE(readAll(m_delegate->finished().first()), m_body);
        QCOMPARE(task->state(), UrlSessionTask::State::Completed);
        const auto requests = m_server->requests(QStringLiteral("/media/track.mp3"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().header("Accept-Encoding"), QByteArray("identity"));
        QVERIFY(partialFiles(m_home->documents() + "/UrlSessions").isEmpty());
    }

    // A session makes its thread with its first task: one that never gets a task (most of a
    // run's sessions) answers its queries, ends and is made again without a thread or a
    // journal of its own; network changes it saw while idle do not hold up its first task.
    void aSessionStartsItsThreadWithItsFirstTask_data()
    {
        QTest::addColumn<bool>("background");
        QTest::newRow("foreground") << false;
        QTest::newRow("background") << true;
    }
    void aSessionStartsItsThreadWithItsFirstTask()
    {
        QFETCH(bool, background);
        const QString stateDir = m_home->documents() + "/UrlSessions";
        const QString name = background ? QStringLiteral("test.background")
                                        : QStringLiteral("default");
        const auto threadCount = [&name] { return sessionThreadCount(name); };
        const int before = threadCount();
        WarningCounter warnings("QObject");
        {
            auto idle = UrlSession::create(configuration(background, true), m_delegate.get());
            m_monitor->setMedium(NetworkMonitor::Medium::Cellular);
            m_monitor->setMedium(NetworkMonitor::Medium::Wifi);
            idle->waitForSessionThread();
            idle->suspendTasksIntoJournal();
            QVERIFY(idle->suspendTasks().isEmpty());
            idle->delegateQueue().waitForQueued();
            QCOMPARE(threadCount(), before);
        }
        QCOMPARE(threadCount(), before);
        QVERIFY(QDir(stateDir).entryList({QStringLiteral("*.journal.json")}, QDir::Files)
                    .isEmpty());

        auto session = makeSession(background, true);
        m_monitor->setMedium(NetworkMonitor::Medium::None);
        m_monitor->setMedium(NetworkMonitor::Medium::Wifi);
        QCOMPARE(threadCount(), before);
        auto task = session->downloadTaskWithUrl(mediaUrl());
        task->resume();
        QTRY_COMPARE(m_delegate->completions(), QList<int>{0});
        QCOMPARE(readAll(m_delegate->finished().first()), m_body);
        QVERIFY(threadCount() > before);
        m_session.reset();
        session.reset();
        QCOMPARE(warnings.count(), 0);
    }

    // Resume data carry the partial body to another session, which asks for the rest; how the
    // server answers decides between appending and starting over, and the bytes must match,
    // also when the server lies about the version or the total of the range it sends.
    void resumesFromResumeData_data()
    {
        QTest::addColumn<bool>("ignoreRange");
        QTest::addColumn<bool>("changeFile");
        QTest::addColumn<MediaControls>("lie");
        QTest::addColumn<int>("expectedStatusKind"); // 206 appended, 200 started over
        QTest::addColumn<int>("expectedRequests");
        QTest::newRow("range honoured") << false << false << MediaControls{} << 206 << 1;
        QTest::newRow("server without ranges") << true << false << MediaControls{} << 200 << 1;
        QTest::newRow("file changed on the server") << false << true << MediaControls{} << 200 << 1;
        // A cache that ignores If-Range sends a piece of the new file: dropped, then the
        // whole new file without Range.
        QTest::newRow("206 of another version")
            << false << true << MediaControls{.rangeIgnoresValidator = true} << 200 << 2;
        QTest::newRow("206 whose total is smaller than the body")
            << false << false << MediaControls{.rangeTotalShortBy = 100 * 1024} << 206 << 1;
    }
    void resumesFromResumeData()
    {
        QFETCH(bool, ignoreRange);
        QFETCH(bool, changeFile);
        QFETCH(MediaControls, lie);
        QFETCH(int, expectedStatusKind);
        QFETCH(int, expectedRequests);
        m_server->setMediaControls(QStringLiteral("track.mp3"), {.bytesPerSecond = 200 * 1024});
        auto first = makeSession(false, true);
        auto task = first->downloadTaskWithUrl(mediaUrl());
        task->resume();
        QTRY_VERIFY(task->countOfBytesReceived() > 0);

        QByteArray resumeData;
        bool handed = false;
        task->cancelByProducingResumeData([&](const QByteArray &data) {
            resumeData = data;
            handed = true;
        });
        QTRY_VERIFY(handed);
        QTRY_COMPARE(m_delegate->completions(), QList<int>{UrlError::Cancelled});
        const auto decoded = ResumeData::decode(resumeData);
        QVERIFY(decoded);
        QVERIFY(decoded->bytesReceived > 0);

        if (changeFile) {
            m_body = randomBytes(280 * 1024 + 7);
            writeMedia(QStringLiteral("track.mp3"), m_body);
        }
        lie.ignoreRange = ignoreRange;
        m_server->setMediaControls(QStringLiteral("track.mp3"), lie);
        m_server->clearRequests();
        auto second = UrlSession::create(configuration(true, true), m_delegate.get());
        auto resumed = second->downloadTaskWithResumeData(resumeData);
        QVERIFY(resumed);
        resumed->resume();
        QTRY_COMPARE(m_delegate->finished().size(), 1);
        QCOMPARE(readAll(m_delegate->finished().first()), m_body);
        QCOMPARE(resumed->countOfBytesReceived(), qint64(m_body.size()));
        QCOMPARE(resumed->countOfBytesExpectedToReceive(), qint64(m_body.size()));
        QCOMPARE(m_delegate->overshoots(), 0);

        const auto requests = m_server->requests(QStringLiteral("/media/track.mp3"));
        QCOMPARE(requests.size(), expectedRequests);
        QCOMPARE(requests.first().header("Range"),
                 "bytes=" + QByteArray::number(decoded->bytesReceived) + "-");
        QVERIFY(!requests.first().header("If-Range").isEmpty());
        if (expectedRequests > 1)
            QVERIFY(!requests.last().hasHeader("Range"));
        QCOMPARE(m_delegate->resumeOffsets(),
                 QList<qint64>{expectedStatusKind == 206 ? decoded->bytesReceived : 0});
        second.reset();
        first.reset();
    }

    // Ranges, lengths and totals are numbers of the server's choosing: one past what a file
    // can hold is a protocol error before it takes part in any sum.
    void answerNumbersAreCheckedBeforeArithmetic_data()
    {
        using Action = DownloadAnswerVerdict::Action;
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentRange");
        QTest::addColumn<qint64>("contentLength"); // -1: none
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<int>("action");
        QTest::addColumn<qint64>("expected");
        const QByteArray top = QByteArray::number(std::numeric_limits<qint64>::max());
        const qint64 largest = kLargestBody;
        QTest::newRow("whole body") << 200 << QByteArray() << qint64(4000) << qint64(0)
                                    << int(Action::Accept) << qint64(4000);
        QTest::newRow("rest of the body")
            << 206 << QByteArray("bytes 1000-3999/4000") << qint64(3000) << qint64(1000)
            << int(Action::Accept) << qint64(4000);
        QTest::newRow("unknown total") << 206 << QByteArray("bytes 1000-3999/*") << qint64(3000)
                                       << qint64(1000) << int(Action::Accept) << qint64(4000);
        QTest::newRow("largest file")
            << 206 << "bytes 0-" + QByteArray::number(largest - 1) + '/' + QByteArray::number(largest)
            << largest << qint64(0) << int(Action::Accept) << largest;
        QTest::newRow("range to the end of 64 bits")
            << 206 << "bytes 0-" + top + "/4" << qint64(4) << qint64(0) << int(Action::Fail)
            << qint64(-1);
        QTest::newRow("resumed with a length of 64 bits")
            << 206 << QByteArray("bytes 1000-3999/4000") << std::numeric_limits<qint64>::max()
            << qint64(1000) << int(Action::Fail) << qint64(-1);
        QTest::newRow("whole body of 64 bits") << 200 << QByteArray()
                                               << std::numeric_limits<qint64>::max() << qint64(0)
                                               << int(Action::Fail) << qint64(-1);
        QTest::newRow("total past any file")
            << 206 << "bytes 0-3/" + QByteArray::number(largest + 1) << qint64(4) << qint64(0)
            << int(Action::Fail) << qint64(-1);
        QTest::newRow("digits past 64 bits")
            << 206 << QByteArray("bytes 0-3/99999999999999999999999") << qint64(4) << qint64(0)
            << int(Action::Fail) << qint64(-1);
        QTest::newRow("negative total") << 206 << QByteArray("bytes 0-3/-4") << qint64(4)
                                        << qint64(0) << int(Action::Fail) << qint64(-1);
        QTest::newRow("signed first") << 206 << QByteArray("bytes +0-3/4") << qint64(4)
                                      << qint64(0) << int(Action::Fail) << qint64(-1);
    }
    void answerNumbersAreCheckedBeforeArithmetic()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentRange);
        QFETCH(qint64, contentLength);
        QFETCH(qint64, offset);
        QFETCH(int, action);
        QFETCH(qint64, expected);
        DownloadAnswer answer;
        answer.status = status;
        answer.contentRange = contentRange;
        if (contentLength >= 0)
            answer.contentLength = contentLength;
        answer.etag = "\"v\"";
        answer.acceptRanges = "bytes";
        const auto verdict = judgeDownloadAnswer(answer, offset, "\"v\"", true);
        QCOMPARE(int(verdict.action), action);
        if (verdict.action == DownloadAnswerVerdict::Action::Accept)
            QCOMPARE(verdict.expected, expected);
    }

    // The same answers from a real server end the download as a protocol error, whole or
    // resumed, and leave no file.
    void hostileAnswerEndsTheDownload_data()
    {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<qint64>("resumeAt");
        QTest::newRow("range to the end of 64 bits")
            << QByteArray("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes "
                          "0-9223372036854775807/4\r\nContent-Length: 4\r\n")
            << qint64(0);
        QTest::newRow("resumed with a length of 64 bits")
            << QByteArray("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes "
                          "1000-1999/2000\r\nContent-Length: 9223372036854775807\r\n")
            << qint64(1000);
    }
    void hostileAnswerEndsTheDownload()
    {
        QFETCH(QByteArray, headers);
        QFETCH(qint64, resumeAt);
        RawAnswerServer server(headers + "ETag: \"v\"\r\nAccept-Ranges: bytes\r\n\r\nbody");
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QUrl url(QStringLiteral("http://127.0.0.1/media/track.mp3"));
        url.setPort(server.serverPort());
        auto session = makeSession(false, true);
        UrlSessionTaskPtr task;
        if (resumeAt > 0) {
            const QString state = m_home->documents() + "/UrlSessions";
            QDir().mkpath(UrlSession::partialDirectory(state));
            QFile partial(QDir(UrlSession::partialDirectory(state)).filePath("held.part"));
            QVERIFY(partial.open(QIODevice::WriteOnly));
            partial.write(QByteArray(int(resumeAt), 'x'));
            partial.close();
            ResumeData resume;
            resume.url = url;
            resume.partialFile = QStringLiteral("held.part");
            resume.bytesReceived = resumeAt;
            resume.expectedTotal = 2000;
            resume.validator = "\"v\"";
            task = session->downloadTaskWithResumeData(resume.encode());
        } else {
            task = session->downloadTaskWithUrl(url);
        }
        QVERIFY(task);
        task->resume();
        QTRY_COMPARE(m_delegate->completions(), QList<int>{UrlError::BadServerResponse});
        QVERIFY(m_delegate->finished().isEmpty());
        if (resumeAt > 0)
            QVERIFY(server.request().contains("Range: bytes=1000-"));
        QTRY_VERIFY(partialFiles(m_home->documents() + "/UrlSessions").isEmpty());
    }

    // Nothing but a complete 2xx body is ever handed over as the downloaded file.
    void failuresEndTheTaskWithoutAFile_data()
    {
        QTest::addColumn<int>("errorStatus");
        QTest::addColumn<qint64>("cutAfter");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("code");
        QTest::newRow("500") << 500 << qint64(-1) << false << int(UrlError::BadServerResponse);
        QTest::newRow("404") << 404 << qint64(-1) << false << int(UrlError::BadServerResponse);
        QTest::newRow("cut mid-body")
            << 0 << qint64(100 * 1024) << false << int(UrlError::NetworkConnectionLost);
        QTest::newRow("refused") << 0 << qint64(-1) << true << int(UrlError::CannotConnectToHost);
    }
    void failuresEndTheTaskWithoutAFile()
    {
        QFETCH(int, errorStatus);
        QFETCH(qint64, cutAfter);
        QFETCH(bool, refused);
        QFETCH(int, code);
        m_server->setMediaControls(QStringLiteral("track.mp3"),
                                   {.cutAfterBytes = cutAfter, .errorStatus = errorStatus});
        QUrl url = mediaUrl();
        if (refused) {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            url.setPort(closed.serverPort());
            closed.close();
        }
        // An error status must not make Qt complain about our handling of its reply.
        const WarningCounter internalProblems("Internal problem");
        auto session = makeSession(false, true);
        session->downloadTaskWithUrl(url)->resume();
        QTRY_COMPARE(m_delegate->completions(), QList<int>{code});
        QVERIFY(m_delegate->finished().isEmpty());
        QVERIFY(partialFiles(m_home->documents() + "/UrlSessions").isEmpty());
        test::spin(50);
        QCOMPARE(internalProblems.count(), 0);
    }

    // At start, partial files that no journal continues are left over from an earlier run
    // (a crash, a kill, an expired termination) and go; those a journal names stay.
    void startRemovesPartialFilesNothingContinues()
    {
        const QString state = m_home->documents() + "/UrlSessions";
        QDir().mkpath(UrlSession::partialDirectory(state));
        const auto writePartial = [&state](const QString &name) {
            QFile file(QDir(UrlSession::partialDirectory(state)).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("partial body");
        };
        for (const char *name : {"orphan.part", "paused.part", "finished.part", "stray.tmp"})
            writePartial(QString::fromLatin1(name));
        ResumeData resume;
        resume.url = mediaUrl();
        resume.partialFile = QStringLiteral("paused.part");
        resume.bytesReceived = 12;
        SessionJournal journal;
        journal.setFile(SessionJournal::pathFor(state, QStringLiteral("test.background")),
                        QStringLiteral("test.background"));
        journal.setPausedTasks({{mediaUrl(), resume.encode()}});
        journal.addFinishedFile(mediaUrl(), QStringLiteral("finished.part"));

        // Not while a session of the folder runs: its files are in use.
        {
            auto running = makeSession(false, true);
            QCOMPARE(UrlSession::removeOrphanedPartialFiles(state), 0);
            m_session.reset();
        }
        QCOMPARE(UrlSession::removeOrphanedPartialFiles(state), 2);
        QCOMPARE(partialFiles(state), (QStringList{"finished.part", "paused.part"}));
    }

    void wifiOnlySessionsDoNotTransferOnCellular()
    {
        m_monitor->setMedium(NetworkMonitor::Medium::Cellular);
        auto foreground = makeSession(false, false);
        foreground->downloadTaskWithUrl(mediaUrl())->resume();
        QTRY_COMPARE(m_delegate->completions(), QList<int>{UrlError::DataNotAllowed});

        auto background = UrlSession::create(configuration(true, false), m_delegate.get());
        background->downloadTaskWithUrl(mediaUrl())->resume();
        test::spin(200);
        QVERIFY(m_server->requests(QStringLiteral("/media/track.mp3")).isEmpty());
        QCOMPARE(m_delegate->completions().size(), 1);

        m_monitor->setMedium(NetworkMonitor::Medium::Wifi);
        QTRY_COMPARE(m_delegate->finished().size(), 1);
        QCOMPARE(readAll(m_delegate->finished().first()), m_body);
        background.reset();
        foreground.reset();
    }

    // A transfer asked for before the monitor has measured the medium neither starts nor fails
    // on a guess: it waits, then follows the medium the monitor learns.
    void transferWaitsUntilTheMediumIsKnown_data()
    {
        QTest::addColumn<bool>("background");
        QTest::addColumn<bool>("cellular");
        QTest::addColumn<NetworkMonitor::Medium>("learned");
        QTest::addColumn<int>("expected"); // 0: finished; else the error code
        using Medium = NetworkMonitor::Medium;
        QTest::newRow("wifi-only session learns wifi") << false << false << Medium::Wifi << 0;
        QTest::newRow("wifi-only session learns cellular")
            << false << false << Medium::Cellular << int(UrlError::DataNotAllowed);
        QTest::newRow("cellular session learns cellular") << false << true << Medium::Cellular << 0;
        QTest::newRow("foreground session learns no network")
            << false << true << Medium::None << int(UrlError::NotConnectedToInternet);
        QTest::newRow("background session learns wifi") << true << false << Medium::Wifi << 0;
    }
    void transferWaitsUntilTheMediumIsKnown()
    {
        QFETCH(bool, background);
        QFETCH(bool, cellular);
        QFETCH(NetworkMonitor::Medium, learned);
        QFETCH(int, expected);
        m_monitor = std::make_unique<FakeNetworkMonitor>(std::nullopt);
        QVERIFY(!m_monitor->isKnown());
        auto session = makeSession(background, cellular);
        session->downloadTaskWithUrl(mediaUrl())->resume();
        test::spin(200);
        QVERIFY(m_server->requests(QStringLiteral("/media/track.mp3")).isEmpty());
        QVERIFY(m_delegate->completions().isEmpty());

        m_monitor->setMedium(learned);
        QTRY_COMPARE(m_delegate->completions(), QList<int>{expected});
        if (expected == 0)
            QCOMPARE(readAll(m_delegate->finished().first()), m_body);
        m_session.reset();
    }

    // A background session's tasks outlive the session through its journal and go on where
    // they stopped.
    void backgroundTasksSurviveThroughTheJournal()
    {
        m_server->setMediaControls(QStringLiteral("track.mp3"), {.bytesPerSecond = 200 * 1024});
        auto session = UrlSession::create(configuration(true, true), m_delegate.get());
        auto task = session->downloadTaskWithUrl(mediaUrl());
        task->resume();
        QTRY_VERIFY(task->countOfBytesReceived() > 0);
        session->suspendTasksIntoJournal();
        session.reset();
        QVERIFY(m_delegate->completions().isEmpty());

        verifyNextRunResumesTheDownload();
    }

    // At termination a foreground session's tasks go into its background twin's journal. The
    // twin may never have had a task of its own, so never made its thread: what it adopts is
    // journaled all the same and goes on in the next run.
    void anIdleBackgroundSessionJournalsTheTasksItAdopts()
    {
        m_server->setMediaControls(QStringLiteral("track.mp3"), {.bytesPerSecond = 200 * 1024});
        auto foreground = UrlSession::create(configuration(false, true), m_delegate.get());
        auto twin = UrlSession::create(configuration(true, true), m_delegate.get());
        auto task = foreground->downloadTaskWithUrl(mediaUrl());
        task->resume();
        QTRY_VERIFY(task->countOfBytesReceived() > 0);
        const QList<SessionJournal::PausedTask> adopted = foreground->suspendTasks();
        QCOMPARE(adopted.size(), 1);
        twin->suspendTasksIntoJournal(adopted);
        foreground.reset();
        twin.reset();
        QVERIFY(m_delegate->completions().isEmpty());

        verifyNextRunResumesTheDownload();
    }

    // After a kill the partial file may hold more than the journal names (bytes written after
    // its last checkpoint, or garbage a power cut left): the transfer goes on from the
    // journaled byte, and nothing past it ends up in the body. Once the body is handed over
    // the journal has nothing left to name.
    void restoredTaskContinuesFromTheJournaledByte()
    {
        const QString state = m_home->documents() + "/UrlSessions";
        QDir().mkpath(UrlSession::partialDirectory(state));
        constexpr qint64 journaled = 120 * 1024;
        QFile partial(QDir(UrlSession::partialDirectory(state)).filePath("restored.part"));
        QVERIFY(partial.open(QIODevice::WriteOnly));
        // Past the journaled byte, more than the rest of the body: a tail would outlast it.
        partial.write(m_body.left(journaled) + randomBytes(m_body.size() - journaled + 4096));
        partial.close();
        ResumeData resume;
        resume.url = mediaUrl();
        resume.partialFile = QStringLiteral("restored.part");
        resume.bytesReceived = journaled;
        resume.expectedTotal = m_body.size();
        resume.validator = etagOf(m_body);
        const QString journalPath = SessionJournal::pathFor(state, "test.background");
        SessionJournal journal;
        journal.setFile(journalPath, QStringLiteral("test.background"));
        journal.checkpointPausedTasks({{mediaUrl(), resume.encode()}});

        auto session = UrlSession::create(configuration(true, true), m_delegate.get());
        QTRY_COMPARE(m_delegate->finished().size(), 1);
        QCOMPARE(readAll(m_delegate->finished().first()), m_body);
        const auto requests = m_server->requests(QStringLiteral("/media/track.mp3"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().header("Range"), "bytes=" + QByteArray::number(journaled) + "-");
        QCOMPARE(m_delegate->resumeOffsets(), QList<qint64>{journaled});
        QTRY_VERIFY(!QFile::exists(journalPath));
        QVERIFY(partialFiles(state).isEmpty());
    }

    // A session's identifier names its journal file, which must stay in the state folder
    // whatever the identifier holds; names made by earlier versions stay the same.
    void journalFileStaysInItsFolder_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("ours") << "com.pulsetide.DownloadService.background_wifi"
                              << "com.pulsetide.DownloadService.background_wifi.journal.json";
        QTest::newRow("slashes and parents") << "../../etc/x" << "______etc_x.journal.json";
        QTest::newRow("dots only") << ".." << "__.journal.json";
        QTest::newRow("spaces and accents") << "ma session é" << "ma_session__.journal.json";
        QTest::newRow("one character beyond 16 bits") << QString::fromUtf8("a\U0001F3B5b")
                                                      << "a_b.journal.json";
        QTest::newRow("lone surrogate") << QString(QChar(0xD83C)) << "_.journal.json";
    }
    void journalFileStaysInItsFolder()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, fileName);
        const QString folder = m_home->documents() + QStringLiteral("/UrlSessions");
        const QString path = SessionJournal::pathFor(folder, identifier);
        QCOMPARE(path, folder + QLatin1Char('/') + fileName);
    }

    // A journal found on disk, written back and read by the next start, names the same URLs
    // this run took from it, also where the found text was not in the form the journal writes.
    void journalReadsBackTheUrlsItHolds_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("plain") << "http://127.0.0.1:8080/media/tracks/tone-01.wav";
        QTest::newRow("raw hashes in the fragment") << "http://127.###0.0.1:8080/media/a.wav";
        QTest::newRow("space and accent") << "http://127.0.0.1:8080/media/ma piste é.wav";
        QTest::newRow("encoded already") << "http://127.0.0.1:8080/media/a%20b.wav#x%23y";
    }
    void journalReadsBackTheUrlsItHolds()
    {
        QFETCH(QString, url);
        const QString identifier = QStringLiteral("test.background");
        const QString path = SessionJournal::pathFor(
            m_home->documents() + QStringLiteral("/UrlSessions"), identifier);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        const QJsonObject entry{{QStringLiteral("url"), url},
                                {QStringLiteral("partial"), QStringLiteral("abc.part")}};
        const QJsonObject root{{QStringLiteral("identifier"), identifier},
                               {QStringLiteral("paused"),
                                QJsonArray{QJsonObject{{QStringLiteral("url"), url},
                                                       {QStringLiteral("resumeData"), QString()}}}},
                               {QStringLiteral("finished"), QJsonArray{entry}}};
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(root).toJson());
        file.close();

        SessionJournal found;
        found.setFile(path, identifier);
        found.load();
        const QList<SessionJournal::PausedTask> paused = found.takePausedTasks(); // writes it back
        QCOMPARE(paused.size(), 1);
        QCOMPARE(found.finishedFiles().size(), 1);
        found.setPausedTasks(paused);

        SessionJournal next;
        next.setFile(path, identifier);
        next.load();
        QCOMPARE(next.finishedFiles().size(), 1);
        QCOMPARE(next.finishedFiles().first().url, found.finishedFiles().first().url);
        const QList<SessionJournal::PausedTask> reread = next.takePausedTasks();
        QCOMPARE(reread.size(), 1);
        QCOMPARE(reread.first().url, paused.first().url);
    }

    void resumeDataOfOthersIsRefused_data()
    {
        QTest::addColumn<QByteArray>("data");
        ResumeData valid;
        valid.url = QUrl(QStringLiteral("http://127.0.0.1:1/media/a.mp3"));
        valid.partialFile = QStringLiteral("abc.part");
        QTest::newRow("not json") << QByteArray("garbage");
        ResumeData escaping = valid;
        escaping.partialFile = QStringLiteral("../../Downloads/x.part");
        QTest::newRow("partial outside the folder") << escaping.encode();
        ResumeData absolute = valid;
        absolute.partialFile = QStringLiteral("/etc/passwd");
        QTest::newRow("absolute partial") << absolute.encode();
        ResumeData file = valid;
        file.url = QUrl(QStringLiteral("file:///etc/passwd"));
        QTest::newRow("file URL") << file.encode();
    }
    void resumeDataOfOthersIsRefused()
    {
        QFETCH(QByteArray, data);
        QVERIFY(!ResumeData::decode(data));
        auto session = makeSession(false, true);
        QVERIFY(!session->downloadTaskWithResumeData(data));
    }

private:
    // The next run's background session goes on with the journaled download where it stopped:
    // one request, with a Range past the first byte, and the exact bytes.
    void verifyNextRunResumesTheDownload()
    {
        m_server->setMediaControls(QStringLiteral("track.mp3"), {});
        m_server->clearRequests();
        const auto nextRun = UrlSession::create(configuration(true, true), m_delegate.get());
        QTRY_COMPARE(m_delegate->finished().size(), 1);
        QCOMPARE(readAll(m_delegate->finished().first()), m_body);
        const auto requests = m_server->requests(QStringLiteral("/media/track.mp3"));
        QCOMPARE(requests.size(), 1);
        QVERIFY(requests.first().header("Range").startsWith("bytes="));
        QVERIFY(requests.first().header("Range") != "bytes=0-");
    }

    UrlSessionConfiguration configuration(bool background, bool cellular)
    {
        auto configuration = background ? UrlSessionConfiguration::backgroundSessionConfiguration(
                                              QStringLiteral("test.background"))
                                        : UrlSessionConfiguration::defaultSessionConfiguration();
        configuration.allowsCellularAccess = cellular;
        configuration.networkMonitor = m_monitor.get();
        return configuration;
    }
    std::shared_ptr<UrlSession> makeSession(bool background, bool cellular)
    {
        m_session = UrlSession::create(configuration(background, cellular), m_delegate.get());
        return m_session;
    }
    void writeMedia(const QString &name, const QByteArray &bytes)
    {
        QFile file(QDir(m_media->path()).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QUrl mediaUrl() const { return m_server->url(QStringLiteral("/media/track.mp3")); }
    // The strong ETag the media server gives a body.
    static QByteArray etagOf(const QByteArray &body)
    {
        return '"' + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex().left(32) +
               '"';
    }

    std::optional<test::TempHome> m_home;
    std::optional<QTemporaryDir> m_media;
    std::optional<QTemporaryDir> m_keep;
    std::optional<BrandServer> m_server;
    std::unique_ptr<FakeNetworkMonitor> m_monitor;
    std::unique_ptr<RecordingDelegate> m_delegate;
    std::shared_ptr<UrlSession> m_session;
    QByteArray m_body;
};

QTEST_GUILESS_MAIN(TestUrlSession)
#include "tst_urlsession.moc"
