#include "Platform/Core/AppPaths.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Logging.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Net/UrlSession/NetworkMonitor.h"
#include "Platform/Net/UrlSession/ResumeData.h"
#include "Platform/Net/UrlSession/UrlError.h"
#include "Platform/Storage/RecordStore.h"
#include "Services/Download/DownloadFiles.h"
#include "Services/Download/DownloadService.h"
#include "Services/Download/UserConfigService.h"
#include "Services/Storage/StorageService.h"
#include "Support/DiskFaults.h"
#include "Support/TestSupport.h"
#include "tools/brand-server/BrandServer.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <future>
#include <mutex>

using namespace pt;
using namespace pt::brandserver;

namespace {

// A stored Download row as the database holds it.
struct Row
{
    bool exists = false;
    QString session;
    bool error = false;
    qint64 errorCode = 0;
};

Row storedRow(const QString &identifier)
{
    Row row;
    RecordStore::inDatabase([&](Database &db) {
        SqlStatement statement = db.prepare(
            QStringLiteral("SELECT session, error, errorCode FROM Download WHERE identifier = ?"));
        statement.bind({identifier});
        if (statement.step() == SqlStatement::Step::Row)
            row = Row{true, statement.value(0).toString(), statement.value(1).toBool(),
                      statement.value(2).toLongLong()};
    });
    return row;
}

int storedRowCount()
{
    int count = -1;
    RecordStore::inDatabase([&](Database &db) {
        SqlStatement statement = db.prepare(QStringLiteral("SELECT COUNT(*) FROM Download"));
        if (statement.step() == SqlStatement::Step::Row)
            count = statement.value(0).toInt();
    });
    return count;
}

QByteArray randomBytes(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every system-log line, from whichever thread writes it.
class LogLines
{
public:
    LogLines()
    {
        SystemLog::setCapture([this](const QString &line) {
            std::lock_guard lock(m_mutex);
            m_lines.append(line);
        });
    }
    ~LogLines() { SystemLog::setCapture({}); }
    QStringList lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    int count(const QString &line) const { return int(lines().count(line)); }
    int indexOf(const QString &line) const { return int(lines().indexOf(line)); }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
    }

private:
    mutable std::mutex m_mutex; // guards m_lines; delegate queues and the test thread
    QStringList m_lines;
};

constexpr qint64 kSlow = 64 * 1024; // bytes per second: a transfer that is still running

// The running threads that a download session made: its own and its delegate queue's carry
// the session's identifier, or "default" for a foreground session (Linux keeps 15
// characters). Other threads of the process, which may start while the test runs (the fake
// server's workers among them), are not counted.
QStringList sessionThreadNames()
{
    const QString background = DownloadService::BackgroundWifiIdentifier.left(15);
    const QDir tasks(QStringLiteral("/proc/self/task"));
    QStringList names;
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly))
            continue; // the thread has ended since the listing
        const QString name = QString::fromUtf8(comm.readAll()).trimmed();
        if (name.startsWith(background) || name.startsWith(QStringLiteral("default")))
            names.append(name);
    }
    names.sort();
    return names;
}

// The child process of the kill test: the application's download service in the data folder
// the test names, downloading one track; once bytes come in, the application is minimised
// (the download moves to the background session) and it downloads on until it is killed.
const char *const kChildHome = "PT_TEST_DOWNLOAD_CHILD_HOME";
const char *const kChildUrl = "PT_TEST_DOWNLOAD_CHILD_URL";
const char *const kChildBytes = "PT_TEST_DOWNLOAD_CHILD_BYTES";
// "background" (the default): minimised once bytes come in; "launch": started as the
// application starts (which moves what the journals give back to the foreground sessions).
const char *const kChildMode = "PT_TEST_DOWNLOAD_CHILD_MODE";

int downloadUntilKilled(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    AppPaths::setHome(qEnvironmentVariable(kChildHome));
    Bundle::main().setRoot(test::sourceBundleDir());
    if (!StorageService().open())
        return 2;
    const QUrl url(qEnvironmentVariable(kChildUrl), QUrl::StrictMode);
    FakeNetworkMonitor monitor(NetworkMonitor::Medium::Wifi);
    DownloadService::Options options;
    options.networkMonitor = &monitor;
    DownloadService service(options);
    if (qEnvironmentVariable(kChildMode) == QLatin1String("launch")) {
        service.didFinishLaunching();
        service.beginDownloadingFilesForRequests(
            {{url, qEnvironmentVariable(kChildBytes).toULongLong()}});
        return app.exec();
    }
    service.beginDownloadingFilesForRequests(
        {{url, qEnvironmentVariable(kChildBytes).toULongLong()}});
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        const auto progress = service.progressForIdentifier(DownloadService::identifierForURL(url));
        if (progress && progress->receivedFileSizeBytes > 0) {
            poll.stop();
            service.didEnterBackground();
        }
    });
    poll.start(20);
    return app.exec();
}

} // namespace

class TestDownloadService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_home.emplace();
        QVERIFY(StorageService().open());
        m_media.emplace();
        m_body = randomBytes(256 * 1024, 7);
        QFile file(QDir(m_media->path()).filePath(QStringLiteral("track.mp3")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(m_body);
        file.close();
        m_server.emplace(BrandServerOptions{.fixturesDir = {}, .mediaDir = m_media->path()});
        QVERIFY(m_server->start());
        m_monitor = std::make_unique<FakeNetworkMonitor>(NetworkMonitor::Medium::Wifi);
        m_log.emplace();
        startService();
    }
    void cleanup()
    {
        m_service.reset();
        // Track URLs may be signed: their queries never reach the log.
        QVERIFY(m_log->lines().filter(QStringLiteral("secret")).isEmpty());
        m_server.reset();
        StorageService::close();
        m_log.reset();
    }

    void foregroundDownloadLeavesTheServedBytesAndNoRow()
    {
        m_service->beginDownloadingFilesForRequests({{trackUrl(), quint64(m_body.size())}});
        QTRY_COMPARE(readAll(finalPath()), m_body);
        const QString expectedName =
            QString::fromLatin1(
                QCryptographicHash::hash(trackUrl().toString(QUrl::FullyEncoded).toUtf8(),
                                         QCryptographicHash::Sha256)
                    .toHex()) +
            QStringLiteral(".mp3");
        QCOMPARE(DownloadService::identifierForURL(trackUrl()), expectedName);
        QTRY_VERIFY(!m_service->downloadForURLIncludeFailed(trackUrl(), true));
        QCOMPARE(storedRowCount(), 0);
        QCOMPARE(m_log->count(
                     QStringLiteral("Starting download. ForegroundWifi -> %1").arg(loggedUrl())),
                 1);
        QCOMPARE(m_service->progressForURLs({trackUrl()}).downloadProgress, 1.0f);
        QVERIFY(!m_service->isDownloadRequiredForURLs({trackUrl()}));
    }

    // The move keeps the bytes already received: the background session asks for the rest.
    void backgroundEntryAndReturnMoveTheTask()
    {
        m_server->setMediaControls(QStringLiteral("track.mp3"), {.bytesPerSecond = kSlow});
        m_service->beginDownloadingFilesForRequests({{trackUrl(), quint64(m_body.size())}});
        QTRY_VERIFY(received() > 0);
        m_service->didEnterBackground();
        QTRY_COMPARE(storedRow(identifier()).session, DownloadService::BackgroundWifi);
        QTRY_COMPARE(requests().size(), 2);
        const ServerRequest resumed = requests().at(1);
        const QByteArray range = resumed.header("Range");
        QVERIFY2(range.startsWith("bytes=") && range.endsWith("-"), range.constData());
        QVERIFY(range.mid(6, range.size() - 7).toLongLong() > 0);
        // The validator is the strong ETag the media server gave with the first response.
        const QByteArray etag =
            '"' + QCryptographicHash::hash(m_body, QCryptographicHash::Sha256).toHex().left(32) +
            '"';
        QVERIFY(!requests().at(0).hasHeader("If-Range"));
        QCOMPARE(resumed.header("If-Range"), etag);

        m_service->didEnterForeground();
        QTRY_COMPARE(storedRow(identifier()).session, DownloadService::ForegroundWifi);
        m_server->setMediaControls(QStringLiteral("track.mp3"), {});
        QTRY_COMPARE(readAll(finalPath()), m_body);
        QTRY_COMPARE(storedRowCount(), 0);
    }

    void optionChangesMoveTasksBetweenTwins()
    {
        int notices = 0;
        auto observer = NotificationCenter::defaultCenter().addObserver(
            UserConfigService::UserConfigChangedNotification,
            [&notices](const Notification &) { ++notices; });
        m_server->setMediaControls(QStringLiteral("track.mp3"), {.bytesPerSecond = kSlow});
        m_service->beginDownloadingFilesForRequests({{trackUrl(), quint64(m_body.size())}});
        QTRY_VERIFY(received() > 0);

        UserConfigService::setAllowCellularDownloads(true);
        QTRY_COMPARE(storedRow(identifier()).session, DownloadService::ForegroundCellular);
        UserConfigService::setAllowCellularDownloads(true);
        UserConfigService::setAllowCellularDownloads(false);
        QTRY_COMPARE(storedRow(identifier()).session, DownloadService::ForegroundWifi);
        QCOMPARE(notices, 2);

        m_service->didEnterBackground();
        QTRY_COMPARE(storedRow(identifier()).session, DownloadService::BackgroundWifi);
        UserConfigService::setAllowCellularDownloads(true);
        QTRY_COMPARE(storedRow(identifier()).session, DownloadService::BackgroundCellular);
        UserConfigService::setAllowCellularDownloads(false);
        QTRY_COMPARE(storedRow(identifier()).session, DownloadService::BackgroundWifi);
        QCOMPARE(notices, 4);
    }

    // A failure keeps its row with the error; neither the error page nor a partial body ever
    // lies under the track's name.
    void failuresLeaveTheRowWithItsError_data()
    {
        QTest::addColumn<int>("errorStatus");
        QTest::addColumn<qint64>("cutAfter");
        QTest::addColumn<int>("code");
        QTest::newRow("500") << 500 << qint64(-1) << int(UrlError::BadServerResponse);
        QTest::newRow("connection reset")
            << 0 << qint64(20000) << int(UrlError::NetworkConnectionLost);
    }
    void failuresLeaveTheRowWithItsError()
    {
        QFETCH(int, errorStatus);
        QFETCH(qint64, cutAfter);
        QFETCH(int, code);
        m_server->setMediaControls(QStringLiteral("track.mp3"),
                                   {.cutAfterBytes = cutAfter, .errorStatus = errorStatus});
        m_service->beginDownloadingFilesForRequests({{trackUrl(), quint64(m_body.size())}});
        QTRY_VERIFY(storedRow(identifier()).error);
        QCOMPARE(storedRow(identifier()).errorCode, qint64(code));
        // The failed foreground task went on in the background twin, and failed there too:
        // the download has failed for good. Nothing runs for it, so it holds up neither its
        // playlist nor a quit, and the member hears of it once.
        const QString retried = QStringLiteral("BackgroundWifi: Completed here: %1 -> %2/%3")
                                    .arg(loggedUrl(), UrlError::domain)
                                    .arg(code);
        QTRY_VERIFY(!m_log->lines().filter(retried).isEmpty());
        QTRY_COMPARE(m_log->count(QStringLiteral("Download failed: %1").arg(loggedUrl())), 1);
        QVERIFY(!m_service->downloadForURLIncludeFailed(trackUrl(), true));
        QCOMPARE(m_service->downloadsInForegroundSession(), 0);
        QCOMPARE(storedRow(identifier()).session, DownloadService::BackgroundWifi);
        QCOMPARE(m_service->takeUnannouncedFailures({trackUrl()}).count, 1);
        QCOMPARE(m_service->takeUnannouncedFailures({trackUrl()}).count, 0);
        QVERIFY(!QFileInfo::exists(finalPath()));
        QCOMPARE(QDir(DownloadFiles::downloadDirectory()).entryList(QDir::Files).size(), 0);

        // Asked for again, it downloads.
        m_server->setMediaControls(QStringLiteral("track.mp3"), {});
        m_service->beginDownloadingFilesForRequests({{trackUrl(), quint64(m_body.size())}});
        QTRY_COMPARE(readAll(finalPath()), m_body);
        QTRY_COMPARE(storedRowCount(), 0);
    }

    void repeatedRequestsStartNothing()
    {
        m_service->beginDownloadingFilesForRequests({{trackUrl(), quint64(m_body.size())}});
        QTRY_COMPARE(readAll(finalPath()), m_body);
        m_server->clearRequests();
        m_log->clear();
        m_service->beginDownloadingFilesForRequests({{trackUrl(), quint64(m_body.size())}});
        QCOMPARE(m_log->count(QStringLiteral("Already exists")), 1);
        test::spin(100);
        QVERIFY(requests().isEmpty());
    }

    // A run that never made a task starts and ends without a thread made for it: the sessions
    // it would ask hold nothing, and the log reads as when they answered.
    void launchAndTerminationWithoutTasksStartNoThread()
    {
        const QStringList before = sessionThreadNames();
        m_service->didFinishLaunching();
        QTRY_COMPARE(m_log->count(QStringLiteral("Migrating 0 tasks")), 2);
        QCOMPARE(sessionThreadNames(), before);
        bool done = false;
        m_service->willTerminateCompletion([&done] { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(sessionThreadNames(), before);
        for (const QString &move :
             {QStringLiteral("Migrating from BackgroundCellular session to ForegroundCellular."),
              QStringLiteral("Migrating from BackgroundWifi session to ForegroundWifi."),
              QStringLiteral("Migrating from ForegroundCellular session to BackgroundCellular."),
              QStringLiteral("Migrating from ForegroundWifi session to BackgroundWifi.")}) {
            const int at = m_log->indexOf(move);
            QVERIFY2(at >= 0, qPrintable(move));
            QCOMPARE(m_log->lines().value(at + 1), QStringLiteral("Migrating 0 tasks"));
        }
        QCOMPARE(m_log->count(QStringLiteral("Migrating 0 tasks")), 4);
    }

    void terminationWaitsThenTheNextStartRestarts()
    {
        m_server->setMediaControls(QStringLiteral("track.mp3"), {.bytesPerSecond = kSlow});
        m_service->beginDownloadingFilesForRequests({{trackUrl(), quint64(m_body.size())}});
        QTRY_VERIFY(received() > 0);
        // The first move waits on the foreground session's queue until the first check has
        // counted, so that the wait has to check again (otherwise a fast move may be done
        // before the first count).
        std::promise<void> firstCheckDone;
        m_service->sessionForSessionName(DownloadService::ForegroundWifi)
            ->delegateQueue()
            .async([counted = firstCheckDone.get_future().share()] { counted.wait(); });
        bool done = false;
        m_service->willTerminateCompletion([&done] {
            SystemLog::write(QStringLiteral("Ready to terminate"));
            done = true;
        });
        firstCheckDone.set_value();
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        const QString move =
            QStringLiteral("Migrating from ForegroundWifi session to BackgroundWifi.");
        QVERIFY2(m_log->count(move) >= 2, "the wait re-checked before it ended");
        QVERIFY(m_log->lines().lastIndexOf(move) < m_log->indexOf("Ready to terminate"));
        QCOMPARE(storedRow(identifier()).session, DownloadService::BackgroundWifi);
        QCOMPARE(m_service->downloadsInForegroundSession(), 0);

        m_service.reset();
        m_log->clear();
        restartAndExpectOneResume();
        QCOMPARE(m_log->count(QStringLiteral("Found 1 existing downloads")), 1);
    }

    // The move to the background is held up, so the termination wait re-checks until it runs
    // out. Every re-check lists the same foreground task; only the first moves it (a second
    // would fetch it again from byte 0 beside it). The background sessions are journaled all
    // the same, the re-check stops, nothing reaches the closed database, and the next start
    // goes on with Range from where the transfer stopped.
    void expiredTerminationJournalsTheBackgroundTasks()
    {
        constexpr std::chrono::milliseconds recheckInterval(50);
        startService(recheckInterval);
        m_server->setMediaControls(QStringLiteral("track.mp3"), {.bytesPerSecond = kSlow});
        m_service->beginDownloadingFilesForRequests({{trackUrl(), quint64(m_body.size())}});
        QTRY_VERIFY(received() > 0);

        std::promise<void> release;
        m_service->sessionForSessionName(DownloadService::ForegroundWifi)
            ->delegateQueue()
            .async([held = release.get_future().share()] { held.wait(); });
        bool completed = false;
        m_service->willTerminateCompletion([&completed] { completed = true; });
        const QString recheck =
            QStringLiteral("Migrating from ForegroundWifi session to BackgroundWifi.");
        QTRY_VERIFY(m_log->count(recheck) >= 3);
        release.set_value();
        m_service->terminationWaitExpired();
        QVERIFY(m_service->isTerminated());
        QCOMPARE(m_log->count(QStringLiteral("Migrating task with resume data to BackgroundWifi: %1")
                                  .arg(loggedUrl())),
                 1);
        QCOMPARE(m_log->lines().filter(QStringLiteral("without resume data")).size(), 0);
        StorageService::close();
        m_log->clear();
        // A re-check already due fires before a timer of the same interval set after it; what
        // it could have queued on the delegate queues has run once they are drained.
        bool recheckDue = false;
        QTimer::singleShot(recheckInterval, [&recheckDue] { recheckDue = true; });
        QTRY_VERIFY(recheckDue);
        for (const QString &name : {DownloadService::ForegroundWifi, DownloadService::BackgroundWifi})
            m_service->sessionForSessionName(name)->delegateQueue().waitForQueued();
        QVERIFY(!completed);
        // No re-check, no save, no delete after the database closed.
        QVERIFY2(m_log->lines().isEmpty(), qPrintable(m_log->lines().join(QLatin1Char('\n'))));

        const auto resume = journaledResume();
        QVERIFY(resume && resume->bytesReceived > 0);
        QVERIFY(journal(DownloadService::ForegroundWifiJournal).isEmpty());

        m_service.reset();
        QVERIFY(StorageService().open());
        restartAndExpectOneResume();
    }

    // One file of the playlist comes without a length and is still coming when the other is
    // in place: the sum stays below 1 until both are in place, and then is exactly 1.
    void unknownLengthKeepsTheFractionBelowOne()
    {
        QFile copy(QDir(m_media->path()).filePath(QStringLiteral("chunked.mp3")));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(m_body.left(100 * 1024));
        copy.close();
        m_server->setMediaControls(QStringLiteral("chunked.mp3"),
                                   {.bytesPerSecond = kSlow * 4, .omitContentLength = true});
        const QUrl chunked = m_server->url(QStringLiteral("/media/chunked.mp3"));
        m_service->beginDownloadingFilesForRequests(
            {{trackUrl(), quint64(m_body.size())}, {chunked, 100 * 1024}});
        const QList<QUrl> playlist{trackUrl(), chunked};
        float highest = 0;
        int samplesWithOneFileIn = 0;
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            // Read before the files are looked at: a 1 may only be seen once both are there.
            const float fraction = m_service->progressForURLs(playlist).downloadProgress;
            if (!m_service->isDownloadRequiredForURLs(playlist))
                break;
            highest = std::max(highest, fraction);
            samplesWithOneFileIn += m_service->downloadFileExistsForURL(trackUrl()) ? 1 : 0;
            test::spin(5);
        }
        QVERIFY(!m_service->isDownloadRequiredForURLs(playlist));
        QVERIFY(samplesWithOneFileIn > 0);
        QVERIFY2(highest < 1.0f, qPrintable(QString::number(double(highest), 'f', 9)));
        // The file without a length counts as complete once it is in place, with its bytes.
        QTRY_VERIFY(m_service->progressForURLs(playlist).downloadProgress == 1.0f);
        QCOMPARE(m_service->progressForURLs(playlist).expectedFileSizeBytes,
                 m_body.size() + 100 * 1024);
        QCOMPARE(readAll(finalPath()), m_body);
        QCOMPARE(readAll(m_service->localPathForURL(chunked)), m_body.left(100 * 1024));
    }

    // A body that matches its own length but not the catalogue's size is fetched once more
    // whole; the same size and validator again mean the catalogue is wrong: the file is kept,
    // both sizes logged.
    void catalogueSizeOffByOneKeepsTheFile_data()
    {
        QTest::addColumn<qint64>("catalogueOff");
        QTest::newRow("catalogue one byte more") << qint64(1);
        QTest::newRow("catalogue one byte less") << qint64(-1);
    }
    void catalogueSizeOffByOneKeepsTheFile()
    {
        QFETCH(qint64, catalogueOff);
        const qint64 catalogued = m_body.size() + catalogueOff;
        m_service->beginDownloadingFilesForRequests({{trackUrl(), quint64(catalogued)}});
        QTRY_COMPARE(readAll(finalPath()), m_body);
        QCOMPARE(m_log->count(QStringLiteral("Catalogue size differs: kept %1 bytes, catalogue "
                                             "says %2: %3")
                                  .arg(m_body.size())
                                  .arg(catalogued)
                                  .arg(loggedUrl())),
                 1);
        QCOMPARE(requests().size(), 2);
        QVERIFY(!requests().at(0).hasHeader("Range"));
        QCOMPARE(requests().at(1).header("Range"), QByteArray("bytes=0-"));
        QTRY_VERIFY(!m_service->downloadForURLIncludeFailed(trackUrl(), true));
        QCOMPARE(storedRowCount(), 0);
        QVERIFY(!m_service->isDownloadRequiredForURLs({trackUrl()}));
        QCOMPARE(m_service->progressForURLs({trackUrl()}).downloadProgress, 1.0f);
        QCOMPARE(m_service->takeUnannouncedFailures({trackUrl()}).count, 0);
    }

    // A length header shorter than the body ends it early, so the transfer looks complete;
    // the second fetch asks for the range from byte 0, whose stated total the short body does
    // not reach. The download ends as failed: no file, its row with the error, nothing held
    // (its playlist is no longer in progress, a quit does not wait on it), and asked for
    // again it starts anew.
    void lyingLengthIsRefusedAndEndsFailed()
    {
        m_server->setMediaControls(QStringLiteral("track.mp3"), {.lengthShortBy = 1000});
        m_service->beginDownloadingFilesForRequests({{trackUrl(), quint64(m_body.size())}});
        QTRY_COMPARE(m_log->count(QStringLiteral("Download failed: %1").arg(loggedUrl())), 1);
        QCOMPARE(m_log->count(QStringLiteral("Size differs: %1 bytes instead of %2: %3")
                                  .arg(m_body.size() - 1000)
                                  .arg(m_body.size())
                                  .arg(loggedUrl())),
                 1);
        QCOMPARE(m_log->lines().filter(QStringLiteral("Catalogue size differs")).size(), 0);
        QCOMPARE(requests().size(), 2);
        QVERIFY(storedRow(identifier()).error);
        QCOMPARE(storedRow(identifier()).errorCode, qint64(UrlError::NetworkConnectionLost));
        QVERIFY(!QFileInfo::exists(finalPath()));
        QVERIFY(m_service->isDownloadRequiredForURLs({trackUrl()}));
        QCOMPARE(m_service->downloadCountForURLs({trackUrl()}, true), 0);
        QCOMPARE(m_service->downloadsInForegroundSession(), 0);
        const DownloadFailures failures = m_service->takeUnannouncedFailures({trackUrl()});
        QCOMPARE(failures.count, 1);
        QVERIFY(!failures.lackOfSpace);
        const DownloadProgress progress = m_service->progressForURLs({trackUrl()});
        QCOMPARE(progress.receivedFileSizeBytes, 0);
        QCOMPARE(progress.expectedFileSizeBytes, m_body.size());
        QTRY_VERIFY(partialFiles().isEmpty());

        m_server->setMediaControls(QStringLiteral("track.mp3"), {});
        m_service->beginDownloadingFilesForRequests({{trackUrl(), quint64(m_body.size())}});
        QTRY_COMPARE(readAll(finalPath()), m_body);
        QTRY_COMPARE(storedRowCount(), 0);
    }

    // A disk without room for the track: the download fails for good, as a full disk, instead
    // of waiting for ever; once there is room, the same request downloads it.
    void fullDiskFailsForGoodThenSyncWorksAgain()
    {
        m_service.reset();
        StorageService::close();
        test::SmallDisk disk(m_home->documents(), 4 * 1024 * 1024);
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.whyNot()));
        // The service and the database let go of the disk before it is unmounted.
        const auto release = qScopeGuard([this] {
            m_service.reset();
            StorageService::close();
        });
        QVERIFY(StorageService().open());
        startService();
        QVERIFY(disk.fill(16 * 1024));
        m_service->beginDownloadingFilesForRequests({{trackUrl(), quint64(m_body.size())}});
        QTRY_COMPARE(
            m_log->count(QStringLiteral("Download failed for lack of space: %1").arg(loggedUrl())),
            1);
        QCOMPARE(m_service->downloadCountForURLs({trackUrl()}, true), 0);
        QCOMPARE(m_service->downloadsInForegroundSession(), 0);
        const DownloadFailures failures = m_service->takeUnannouncedFailures({trackUrl()});
        QCOMPARE(failures.count, 1);
        QVERIFY(failures.lackOfSpace);
        QVERIFY(!QFileInfo::exists(finalPath()));

        disk.makeRoom();
        m_service->beginDownloadingFilesForRequests({{trackUrl(), quint64(m_body.size())}});
        QTRY_COMPARE(readAll(finalPath()), m_body);
        QTRY_VERIFY(!m_service->downloadForURLIncludeFailed(trackUrl(), true));
    }

    // The process is killed (SIGKILL) while the download runs in a background session: its
    // journal, written as the bytes come, lets the next start go on from the last journaled
    // byte with one request, and the file ends up exactly the server's.
    void killedMidDownloadResumesFromTheJournal()
    {
        // The whole body would take 16 s: a loaded machine still kills it well before its end.
        constexpr qint64 rate = kSlow / 4;
        m_server->setMediaControls(QStringLiteral("track.mp3"), {.bytesPerSecond = rate});
        m_service.reset();
        StorageService::close(); // one process at a time owns the data folder
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kChildHome, m_home->path());
        environment.insert(kChildUrl, trackUrl().toString(QUrl::FullyEncoded));
        environment.insert(kChildBytes, QString::number(m_body.size()));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());

        // Journaled once when the task moves to the background session, then again as the
        // bytes come in.
        qint64 first = 0, later = 0;
        QTRY_VERIFY_WITH_TIMEOUT((first = journaledBytes()) > 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT((later = journaledBytes()) > first, 20000);
        QVERIFY2(later < m_body.size(), "killed before the end of the body");
        child.kill();
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // What the journal names is on disk, as the server sent it.
        const auto resume = journaledResume();
        QVERIFY(resume);
        const QByteArray partial = readAll(
            QDir(UrlSession::partialDirectory(stateDirectory())).filePath(resume->partialFile));
        QVERIFY(partial.size() >= resume->bytesReceived);
        QCOMPARE(partial.left(resume->bytesReceived), m_body.left(resume->bytesReceived));

        QVERIFY(StorageService().open());
        QCOMPARE(storedRow(identifier()).session, DownloadService::BackgroundWifi);
        restartAndExpectOneResume();
    }

    // Killed while it runs in a foreground session, the download goes on from that session's
    // journal with Range and If-Range: one the start moved there from the background (every
    // start does), and one that began there and has no row. Either is under way again from
    // the start, so a new request for it starts nothing beside it.
    void killedInTheForegroundResumesFromTheJournal_data()
    {
        QTest::addColumn<bool>("movedByTheStart");
        QTest::newRow("moved there by the start") << true;
        QTest::newRow("begun there") << false;
    }
    void killedInTheForegroundResumesFromTheJournal()
    {
        QFETCH(bool, movedByTheStart);
        m_server->setMediaControls(QStringLiteral("track.mp3"), {.bytesPerSecond = kSlow / 4});
        m_service.reset();
        StorageService::close();
        qint64 first = 0;
        if (movedByTheStart) {
            first = runChildUntilKilled(QStringLiteral("background"),
                                        DownloadService::BackgroundWifiIdentifier, 0);
            QVERIFY(first > 0);
        }
        const qint64 second = runChildUntilKilled(QStringLiteral("launch"),
                                                  DownloadService::ForegroundWifiJournal, first);
        QVERIFY(second > first);
        QVERIFY(!journaledResume(DownloadService::BackgroundWifiIdentifier));

        QVERIFY(StorageService().open());
        QCOMPARE(storedRow(identifier()).exists, movedByTheStart);
        restartAndExpectOneResume(DownloadService::ForegroundWifiJournal, [this] {
            QCOMPARE(m_service->downloadCountForURLs({trackUrl()}, false), 1);
            m_service->beginDownloadingFilesForRequests({{trackUrl(), quint64(m_body.size())}});
            QCOMPARE(m_log->count(QStringLiteral("Already exists")), 1);
        });
    }

    // A file finished by a background session while the process was gone is handed over at
    // the next start, and the kept handler hears of it exactly once.
    void backgroundEventHandlerIsCalledOnce()
    {
        m_service.reset();
        const QString state = QDir(m_home->documents()).filePath(QStringLiteral("UrlSessions"));
        QDir().mkpath(state + QStringLiteral("/Partial"));
        QFile partial(state + QStringLiteral("/Partial/finished.part"));
        QVERIFY(partial.open(QIODevice::WriteOnly));
        partial.write(m_body);
        partial.close();
        const QJsonObject journal{
            {"identifier", DownloadService::BackgroundWifiIdentifier},
            {"paused", QJsonArray{}},
            {"finished", QJsonArray{QJsonObject{{"url", trackUrl().toString()},
                                                {"partial", "finished.part"}}}}};
        QFile journalFile(state + QStringLiteral("/") + DownloadService::BackgroundWifiIdentifier +
                          QStringLiteral(".journal.json"));
        QVERIFY(journalFile.open(QIODevice::WriteOnly));
        journalFile.write(QJsonDocument(journal).toJson());
        journalFile.close();
        QCOMPARE(UrlSession::identifiersWithUndeliveredEvents(),
                 QStringList{DownloadService::BackgroundWifiIdentifier});

        startService();
        int calls = 0;
        m_service->handleEventsForBackgroundURLSession(DownloadService::BackgroundWifiIdentifier,
                                                       [&calls] { ++calls; });
        QTRY_COMPARE(calls, 1);
        QCOMPARE(readAll(finalPath()), m_body);
        QVERIFY(UrlSession::identifiersWithUndeliveredEvents().isEmpty());
        test::spin(100);
        QCOMPARE(calls, 1);
    }

private:
    // The next start after the process ended with the download in the background wifi
    // session: the download goes on from the journaled byte with one ranged request (the row
    // is not restarted beside it), and ends with the server's bytes, without its row, partial
    // file or journal, and with a complete progress.
    void restartAndExpectOneResume(
        const QString &journalName = DownloadService::BackgroundWifiIdentifier,
        const std::function<void()> &afterLaunch = {})
    {
        const auto resume = journaledResume(journalName);
        QVERIFY(resume && resume->bytesReceived > 0);
        m_server->setMediaControls(QStringLiteral("track.mp3"), {});
        m_server->clearRequests();
        startService();
        m_service->didFinishLaunching();
        if (afterLaunch)
            afterLaunch();
        QTRY_COMPARE(readAll(finalPath()), m_body);
        QTRY_VERIFY(!storedRow(identifier()).exists);
        QCOMPARE(requests().size(), 1);
        QCOMPARE(requests().first().header("Range"),
                 "bytes=" + QByteArray::number(resume->bytesReceived) + "-");
        QCOMPARE(requests().first().header("If-Range"), resume->validator);
        QVERIFY(!resume->validator.isEmpty());
        QCOMPARE(m_log->lines().filter(QStringLiteral("Restarting download.")).size(), 0);
        QTRY_VERIFY(!m_service->downloadForURLIncludeFailed(trackUrl(), true));
        const DownloadProgress progress = m_service->progressForURLs({trackUrl()});
        QCOMPARE(progress.receivedFileSizeBytes, m_body.size());
        QVERIFY(progress.downloadProgress == 1.0f);
        QTRY_VERIFY(partialFiles().isEmpty());
        QTRY_VERIFY(journal(journalName).isEmpty());
    }
    // Runs the download in a child process until the session's journal names more than
    // `above` bytes, kills it with SIGKILL and answers the journaled bytes.
    qint64 runChildUntilKilled(const QString &mode, const QString &journalName, qint64 above)
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kChildHome, m_home->path());
        environment.insert(kChildUrl, trackUrl().toString(QUrl::FullyEncoded));
        environment.insert(kChildBytes, QString::number(m_body.size()));
        environment.insert(kChildMode, mode);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        if (!child.waitForStarted())
            return -1;
        const bool journaled =
            QTest::qWaitFor([&] { return journaledBytes(journalName) > above; }, 20000);
        child.kill();
        child.waitForFinished();
        return journaled ? journaledBytes(journalName) : -1;
    }
    // The resume data of the one task a session's journal names.
    std::optional<ResumeData>
    journaledResume(const QString &journalName = DownloadService::BackgroundWifiIdentifier) const
    {
        const QJsonArray paused = journal(journalName).value(QStringLiteral("paused")).toArray();
        if (paused.size() != 1 ||
            QUrl(paused.at(0)[QStringLiteral("url")].toString()) != trackUrl())
            return std::nullopt;
        return ResumeData::decode(QByteArray::fromBase64(
            paused.at(0)[QStringLiteral("resumeData")].toString().toLatin1()));
    }
    qint64 journaledBytes(
        const QString &journalName = DownloadService::BackgroundWifiIdentifier) const
    {
        const auto resume = journaledResume(journalName);
        return resume ? resume->bytesReceived : 0;
    }
    QString stateDirectory() const
    {
        return QDir(m_home->documents()).filePath(QStringLiteral("UrlSessions"));
    }
    QStringList partialFiles() const
    {
        return QDir(UrlSession::partialDirectory(stateDirectory())).entryList(QDir::Files);
    }
    void startService(std::chrono::milliseconds recheck = std::chrono::milliseconds(1000))
    {
        DownloadService::Options options;
        options.networkMonitor = m_monitor.get();
        options.terminationRecheckInterval = recheck;
        m_service = std::make_unique<DownloadService>(options);
    }
    QJsonObject journal(const QString &identifier) const
    {
        return QJsonDocument::fromJson(
                   readAll(QDir(m_home->documents())
                               .filePath(QStringLiteral("UrlSessions/") + identifier +
                                         QStringLiteral(".journal.json"))))
            .object();
    }
    QUrl trackUrl() const
    {
        QUrl url = m_server->url(QStringLiteral("/media/track.mp3"));
        url.setQuery(QStringLiteral("sig=secret"));
        return url;
    }
    QString loggedUrl() const
    {
        return m_server->url(QStringLiteral("/media/track.mp3")).toString();
    }
    QString identifier() const { return DownloadService::identifierForURL(trackUrl()); }
    QString finalPath() const { return m_service->localPathForURL(trackUrl()); }
    QList<ServerRequest> requests() const
    {
        return m_server->requests(QStringLiteral("/media/track.mp3"));
    }
    qint64 received() const
    {
        const auto progress = m_service->progressForIdentifier(identifier());
        return progress ? progress->receivedFileSizeBytes : 0;
    }

    std::optional<test::TempHome> m_home;
    std::optional<QTemporaryDir> m_media;
    std::optional<BrandServer> m_server;
    std::unique_ptr<FakeNetworkMonitor> m_monitor;
    std::optional<LogLines> m_log;
    std::unique_ptr<DownloadService> m_service;
    QByteArray m_body;
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kChildHome))
        return downloadUntilKilled(argc, argv);
    QCoreApplication app(argc, argv);
    TestDownloadService test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_downloadservice.moc"
