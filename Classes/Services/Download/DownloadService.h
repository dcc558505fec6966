#pragma once

#include "App/AppServices.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Net/UrlSession/UrlSession.h"
#include "Services/Download/Download.h"
#include "Services/Download/DownloadTables.h"
#include "Services/Playlist/DownloadBridge.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace pt {
class NetworkMonitor;
}

// Downloads the track files of the playlists through four URL sessions: a foreground and a
// background session for wifi only, and the same pair allowed to use cellular data. Running
// tasks move between them (cancelled with resume data and recreated in the target) when the
// application enters the background, returns, starts or terminates, when a task fails, when a
// download is asked for again and when the member changes the cellular option.
//
// Public operations run on the main thread; the sessions' callbacks run on their delegate
// queues and meet the main thread only in the tables (DownloadTables) and the record layer.
class DownloadService : public DownloadLifecycle,
                        public PlaylistDownloads,
                        private pt::UrlSessionDelegate
{
public:
    static inline const QString BackgroundCellular = QStringLiteral("BackgroundCellular");
    static inline const QString BackgroundWifi = QStringLiteral("BackgroundWifi");
    static inline const QString ForegroundCellular = QStringLiteral("ForegroundCellular");
    static inline const QString ForegroundWifi = QStringLiteral("ForegroundWifi");
    static inline const QString BackgroundCellularIdentifier =
        QStringLiteral("com.pulsetide.DownloadService.background_cellular");
    static inline const QString BackgroundWifiIdentifier =
        QStringLiteral("com.pulsetide.DownloadService.background_wifi");
    // The foreground sessions' journals: a transfer killed with the process goes on from its
    // last journaled byte in whichever session it ran.
    static inline const QString ForegroundCellularJournal =
        QStringLiteral("com.pulsetide.DownloadService.foreground_cellular");
    static inline const QString ForegroundWifiJournal =
        QStringLiteral("com.pulsetide.DownloadService.foreground_wifi");

    struct Options
    {
        pt::NetworkMonitor *networkMonitor = nullptr; // nullptr: the current monitor
        QString stateDirectory;                       // empty: the sessions' default
        std::chrono::milliseconds terminationRecheckInterval{1000};
    };

    // The process's service, built on first use (after the database is open) and never freed.
    static DownloadService &shared();
    // Registers the life-cycle and playlist seams; the service itself is built by their first
    // call, which start-up makes after opening the database.
    static void install();

    DownloadService();
    explicit DownloadService(Options options);
    ~DownloadService() override;
    DownloadService(const DownloadService &) = delete;
    DownloadService &operator=(const DownloadService &) = delete;

    // Life cycle.
    void didFinishLaunching() override;
    void didEnterBackground() override;
    void didEnterForeground() override;
    void willTerminateCompletion(std::function<void()> completion) override;
    // The wait for the foreground sessions ran out (a failed foreground download keeps its
    // row there): the background sessions are journaled all the same, the re-check stops and
    // the service touches the database no more.
    void terminationWaitExpired() override;
    bool isTerminated() const { return m_terminated.load(); }
    void handleEventsForBackgroundURLSession(const QString &identifier,
                                             std::function<void()> completionHandler) override;

    // Playlists.
    void beginDownloadingFilesForRequests(const QList<DownloadRequest> &requests) override;
    bool isDownloadRequiredForURLs(const QList<QUrl> &urls) override;
    qsizetype downloadCountForURLs(const QList<QUrl> &urls, bool includeFailed) override;
    DownloadProgress progressForURLs(const QList<QUrl> &urls) override;
    bool downloadFileExistsForURL(const QUrl &url) override;
    QString localPathForURL(const QUrl &url) override;
    bool autoDownloadMusic() override;
    DownloadFailures takeUnannouncedFailures(const QList<QUrl> &urls) override;

    // Names and lookups.
    static QString identifierForURL(const QUrl &url);
    static QString filenameForURL(const QUrl &url) { return identifierForURL(url); }
    static QStringList identifiersForURLs(const QList<QUrl> &urls);
    DownloadPtr downloadForURLIncludeFailed(const QUrl &url, bool includeFailed) const;
    QList<DownloadPtr> downloadsForURLsIncludeFailed(const QList<QUrl> &urls,
                                                     bool includeFailed) const;
    DownloadPtr downloadForTask(const pt::UrlSessionTaskPtr &task) const;
    std::optional<DownloadProgress> progressForIdentifier(const QString &identifier) const;
    std::optional<DownloadProgress> downloadProgressForDownload(const DownloadPtr &download) const;
    void removeDownload(const DownloadPtr &download);
    int downloadsInForegroundSession() const;

    // Sessions.
    std::shared_ptr<pt::UrlSession> sessionForSessionName(const QString &name) const;
    QString nameForSession(const pt::UrlSession &session) const;
    std::shared_ptr<pt::UrlSession> foregroundSessionForSession(const QString &name) const;
    std::shared_ptr<pt::UrlSession> backgroundSessionForSession(const QString &name) const;
    static bool isForegroundSession(const QString &name);
    static bool isBackgroundSession(const QString &name);

    void userConfigChanged();

private:
    struct SessionSpec;
    static const SessionSpec *specFor(const QString &name);

    void createSession(const QString &name);
    void loadStoredDownloads();
    void adoptRestoredTasks();
    void resumeWithDownload(const DownloadPtr &download);
    bool hasTaskForURL(const QUrl &url) const;
    // Every session's tasks with the session's name, the sessions in their order.
    QList<std::pair<QString, pt::UrlSessionTaskPtr>> sessionTasks() const;
    void migrateTasksFromSessionToSession(const QString &source, const QString &target);
    void migrateTaskForDownloadToSession(const DownloadPtr &download, const QString &target);
    void migrateTaskToSession(const pt::UrlSessionTaskPtr &task, const QString &target);
    // What a finished body of another size than the catalogue's leads to.
    enum class SizeVerdict { Keep, FetchAgain, Refuse };
    SizeVerdict judgeSize(const QString &identifier, qint64 size, const QByteArray &validator);
    void fetchAgainToConfirmSize(pt::UrlSession &session, const pt::UrlSessionTaskPtr &task);
    void giveUp(const QString &identifier, const pt::Error &error);
    void terminationCheck(std::function<void()> completion);
    void finishTermination();
    void settlePendingMoves();
    QList<std::shared_ptr<pt::UrlSession>> sessionsInOrder() const;
    // Waits for what each session's delegate queue holds now, all queues at once.
    static void waitForDelegateQueues(const QList<std::shared_ptr<pt::UrlSession>> &sessions);
    void onMain(std::function<void()> block);

    // Session callbacks (on the sessions' delegate queues).
    void didWriteData(pt::UrlSession &session, const pt::UrlSessionTaskPtr &task,
                      qint64 bytesWritten, qint64 totalBytesWritten,
                      qint64 totalBytesExpectedToWrite) override;
    void didResumeAtOffset(pt::UrlSession &session, const pt::UrlSessionTaskPtr &task,
                           qint64 fileOffset, qint64 expectedTotalBytes) override;
    void didFinishDownloadingToFile(pt::UrlSession &session, const pt::UrlSessionTaskPtr &task,
                                    const QString &location) override;
    void didCompleteWithError(pt::UrlSession &session, const pt::UrlSessionTaskPtr &task,
                              const std::optional<pt::Error> &error) override;
    void didBecomeInvalidWithError(pt::UrlSession &session,
                                   const std::optional<pt::Error> &error) override;
    void didFinishEventsForBackgroundSession(pt::UrlSession &session) override;

    const Options m_options;
    DownloadTables m_tables;
    pt::NotificationObserver m_configObserver;
    QObject m_mainContext; // main-thread blocks and timers of this service die with it
    // Set when the termination wait is over, either way; the database is closed after it.
    // Written on the main thread, read by the delegate queues before they save or delete rows.
    std::atomic_bool m_terminated{false};
    // Whether this run has made a task or begun moving one between sessions: set on the main
    // thread or a delegate queue, read by the termination on the main thread.
    std::atomic_bool m_anyTaskMade{false};
    // Tasks whose body was refused when it came (its size is not the catalogue's), with what
    // their completion does: fetch the body once more, or fail for good.
    mutable std::mutex m_refusedMutex; // guards the two below; the four delegate queues
    QHash<const pt::UrlSessionTask *, SizeVerdict> m_refused;
    // Downloads whose body matched its own length but not the catalogue's size, by file name:
    // that body's size and validator, until a second whole body confirms or refutes them.
    struct FirstBody
    {
        qint64 size = 0;
        QByteArray validator;
    };
    QHash<QString, FirstBody> m_sizeChecks;

    mutable std::mutex m_sessionsMutex; // guards the sessions and the handlers; main thread and
                                        // delegate queues
    std::shared_ptr<pt::UrlSession> m_backgroundSessionCellular;
    std::shared_ptr<pt::UrlSession> m_backgroundSessionWifi;
    std::shared_ptr<pt::UrlSession> m_foregroundSessionCellular;
    std::shared_ptr<pt::UrlSession> m_foregroundSessionWifi;
    std::function<void()> m_backgroundSessionCellularCompletionHandler;
    std::function<void()> m_backgroundSessionWifiCompletionHandler;
};
