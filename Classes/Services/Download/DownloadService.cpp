#include "Services/Download/DownloadService.h"

#include "Platform/Storage/RecordStore.h"
#include "Services/Download/DownloadFiles.h"
#include "Services/Download/DownloadLog.h"
#include "Services/Download/UserConfigService.h"
#include "Services/Playlist/TrackURL.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <utility>

struct DownloadService::SessionSpec
{
    QString name;
    bool background;
    bool allowsCellular;
    bool discretionary;
    QString identifier; // background sessions; the journal's name for foreground ones
};

// The four sessions, in the order they are created and compared.
const DownloadService::SessionSpec *DownloadService::specFor(const QString &name)
{
    static const SessionSpec specs[] = {
        {BackgroundCellular, true, true, true, BackgroundCellularIdentifier},
        {BackgroundWifi, true, false, true, BackgroundWifiIdentifier},
        {ForegroundCellular, false, true, false, ForegroundCellularJournal},
        {ForegroundWifi, false, false, false, ForegroundWifiJournal},
    };
    for (const SessionSpec &spec : specs) {
        if (spec.name == name)
            return &spec;
    }
    return nullptr;
}

namespace {

const QStringList kSessionOrder{
    DownloadService::BackgroundCellular, DownloadService::BackgroundWifi,
    DownloadService::ForegroundCellular, DownloadService::ForegroundWifi};

} // namespace

DownloadService::DownloadService() : DownloadService(Options{}) {}

DownloadService::DownloadService(Options options) : m_options(std::move(options))
{
    m_configObserver = pt::NotificationCenter::defaultCenter().addObserver(
        UserConfigService::UserConfigChangedNotification,
        [this](const pt::Notification &) { userConfigChanged(); });
    // Before any session exists: what no journal continues is left over from an earlier run.
    pt::UrlSession::removeOrphanedPartialFiles(m_options.stateDirectory);
    for (const QString &name : kSessionOrder)
        createSession(name);
    loadStoredDownloads();
    adoptRestoredTasks();
}

DownloadService::~DownloadService()
{
    m_configObserver.reset();
    // The sessions go first: their queued callbacks still reach this object while they drain.
    std::shared_ptr<pt::UrlSession> sessions[4];
    {
        std::lock_guard lock(m_sessionsMutex);
        sessions[0] = std::move(m_backgroundSessionCellular);
        sessions[1] = std::move(m_backgroundSessionWifi);
        sessions[2] = std::move(m_foregroundSessionCellular);
        sessions[3] = std::move(m_foregroundSessionWifi);
    }
    for (auto &session : sessions)
        session.reset();
}

void DownloadService::createSession(const QString &name)
{
    const SessionSpec *spec = specFor(name);
    auto configuration =
        spec->background
            ? pt::UrlSessionConfiguration::backgroundSessionConfiguration(spec->identifier)
            : pt::UrlSessionConfiguration::defaultSessionConfiguration();
    if (!spec->background)
        configuration.journalIdentifier = spec->identifier;
    configuration.allowsCellularAccess = spec->allowsCellular;
    configuration.discretionary = spec->discretionary;
    configuration.stateDirectory = m_options.stateDirectory;
    configuration.networkMonitor = m_options.networkMonitor;
    auto session = pt::UrlSession::create(configuration, this);
    session->setSessionDescription(name);

    std::shared_ptr<pt::UrlSession> replaced;
    std::lock_guard lock(m_sessionsMutex);
    std::shared_ptr<pt::UrlSession> *slot =
        name == BackgroundCellular   ? &m_backgroundSessionCellular
        : name == BackgroundWifi     ? &m_backgroundSessionWifi
        : name == ForegroundCellular ? &m_foregroundSessionCellular
                                     : &m_foregroundSessionWifi;
    replaced = std::exchange(*slot, std::move(session));
}

void DownloadService::loadStoredDownloads()
{
    const auto rows =
        pt::RecordStore::instancesOrderedBy<Download>(QStringLiteral("createdAt ASC"));
    for (const DownloadPtr &row : rows)
        m_tables.insertDownload(row);
    DownloadLog::foundExisting(int(rows.size()));
    for (const DownloadPtr &row : rows) {
        if (!row->identifier().isEmpty())
            resumeWithDownload(row);
    }
}

// A journal gives back downloads that have no row (one killed with the process while it ran in
// a foreground session): they are downloads of this run like any other, so that their playlist
// shows them under way and a new request for them starts nothing beside them.
void DownloadService::adoptRestoredTasks()
{
    for (const auto &[name, task] : sessionTasks()) {
        const QUrl url = task->originalRequestUrl();
        if (downloadForURLIncludeFailed(url, true))
            continue;
        const QString identifier = identifierForURL(url);
        auto download = pt::RecordStore::make<Download>();
        download->setUrl(url);
        download->setIdentifier(identifier);
        download->setSession(name);
        DownloadProgress progress;
        progress.identifier = identifier;
        progress.url = url;
        m_tables.insertDownload(download);
        m_tables.insertProgress(progress);
    }
}

void DownloadService::resumeWithDownload(const DownloadPtr &download)
{
    if (downloadFileExistsForURL(download->url()))
        return;
    // A session's journal gave the download back already, with the bytes it had: a second
    // task would fetch the whole file again beside it.
    if (hasTaskForURL(download->url()))
        return;
    const auto session = sessionForSessionName(download->session());
    if (!session)
        return;
    m_anyTaskMade = true;
    auto task = session->downloadTaskWithUrl(download->url());
    DownloadLog::restartingDownload(download->session(), download->url());
    task->resume();
}

bool DownloadService::hasTaskForURL(const QUrl &url) const
{
    const QString urlText = TrackURL::canonicalText(url);
    const auto tasks = sessionTasks();
    return std::any_of(tasks.begin(), tasks.end(), [&urlText](const auto &named) {
        return TrackURL::canonicalText(named.second->originalRequestUrl()) == urlText;
    });
}

QList<std::pair<QString, pt::UrlSessionTaskPtr>> DownloadService::sessionTasks() const
{
    QList<std::pair<QString, pt::UrlSessionTaskPtr>> named;
    for (const QString &name : kSessionOrder) {
        const auto session = sessionForSessionName(name);
        if (!session)
            continue;
        for (const pt::UrlSessionTaskPtr &task : session->currentTasks())
            named.append({name, task});
    }
    return named;
}

void DownloadService::onMain(std::function<void()> block)
{
    QMetaObject::invokeMethod(&m_mainContext, std::move(block), Qt::QueuedConnection);
}

// Life cycle -----------------------------------------------------------------------------

void DownloadService::didFinishLaunching()
{
    didEnterForeground();
}

void DownloadService::didEnterBackground()
{
    migrateTasksFromSessionToSession(ForegroundCellular, BackgroundCellular);
    migrateTasksFromSessionToSession(ForegroundWifi, BackgroundWifi);
}

void DownloadService::didEnterForeground()
{
    migrateTasksFromSessionToSession(BackgroundCellular, ForegroundCellular);
    migrateTasksFromSessionToSession(BackgroundWifi, ForegroundWifi);
}

void DownloadService::willTerminateCompletion(std::function<void()> completion)
{
    terminationCheck(std::move(completion));
}

void DownloadService::terminationCheck(std::function<void()> completion)
{
    if (m_terminated)
        return; // the wait expired meanwhile
    didEnterBackground();
    if (downloadsInForegroundSession() > 0) {
        QTimer::singleShot(m_options.terminationRecheckInterval, &m_mainContext,
                           [this, completion = std::move(completion)]() mutable {
                               terminationCheck(std::move(completion));
                           });
        return;
    }
    finishTermination();
    if (completion)
        completion();
}

void DownloadService::terminationWaitExpired()
{
    if (!m_terminated)
        finishTermination();
}

void DownloadService::finishTermination()
{
    // Moves under way end in their target session first, so that every task lies where it
    // is journaled.
    settlePendingMoves();
    // The background sessions' tasks outlive the process only through their journals. A task
    // still in a foreground session (its move never came) goes into its background twin's.
    QList<pt::SessionJournal::PausedTask> adopted[2];
    const QString twins[2] = {BackgroundCellular, BackgroundWifi};
    const QString foreground[2] = {ForegroundCellular, ForegroundWifi};
    for (int i = 0; i < 2; ++i) {
        if (const auto session = sessionForSessionName(foreground[i]))
            adopted[i] = session->suspendTasks();
    }
    for (int i = 0; i < 2; ++i) {
        if (const auto session = sessionForSessionName(twins[i]))
            session->suspendTasksIntoJournal(adopted[i]);
    }
    m_tables.removeAllDownloads();
    m_terminated = true;
    // A callback that looked at the flag just before is through once its queue has turned;
    // every later one sees it set. The database closes after this returns.
    waitForDelegateQueues(sessionsInOrder());
}

QList<std::shared_ptr<pt::UrlSession>> DownloadService::sessionsInOrder() const
{
    QList<std::shared_ptr<pt::UrlSession>> sessions;
    for (const QString &name : kSessionOrder) {
        if (auto session = sessionForSessionName(name))
            sessions.append(std::move(session));
    }
    return sessions;
}

void DownloadService::waitForDelegateQueues(const QList<std::shared_ptr<pt::UrlSession>> &sessions)
{
    std::vector<pt::DispatchQueue *> queues;
    queues.reserve(size_t(sessions.size()));
    for (const auto &session : sessions)
        queues.push_back(&session->delegateQueue());
    pt::DispatchQueue::waitForQueued(queues);
}

void DownloadService::settlePendingMoves()
{
    // A move runs through four hops: the source's task list (delegate queue), the cancel
    // (session thread), the resume data handler (delegate queue), the new task's start (the
    // target's thread). Two rounds over every session see each hop through.
    const QList<std::shared_ptr<pt::UrlSession>> sessions = sessionsInOrder();
    // Without a task made, no block on a delegate queue leads to another: all of them are
    // waited for at once. With moves under way they are seen through in the sessions' order.
    const bool movesPossible = m_anyTaskMade;
    for (int round = 0; round < 2; ++round) {
        if (movesPossible) {
            for (const auto &session : sessions)
                session->delegateQueue().waitForQueued();
        } else {
            waitForDelegateQueues(sessions);
        }
        // Task lists arrive on the delegate queues, so every move the termination asked for
        // has begun by now. A run that never made or moved a task has none under way: the
        // hops after the first would carry nothing.
        if (round == 0 && !m_anyTaskMade)
            return;
        for (const auto &session : std::as_const(sessions))
            session->waitForSessionThread();
    }
}

void DownloadService::handleEventsForBackgroundURLSession(const QString &identifier,
                                                          std::function<void()> completionHandler)
{
    std::lock_guard lock(m_sessionsMutex);
    if (identifier == BackgroundCellularIdentifier)
        m_backgroundSessionCellularCompletionHandler = std::move(completionHandler);
    else
        m_backgroundSessionWifiCompletionHandler = std::move(completionHandler);
}

void DownloadService::userConfigChanged()
{
    if (UserConfigService::allowCellularDownloads()) {
        migrateTasksFromSessionToSession(BackgroundWifi, BackgroundCellular);
        migrateTasksFromSessionToSession(ForegroundWifi, ForegroundCellular);
    } else {
        migrateTasksFromSessionToSession(BackgroundCellular, BackgroundWifi);
        migrateTasksFromSessionToSession(ForegroundCellular, ForegroundWifi);
    }
}

// Starting downloads ----------------------------------------------------------------------

void DownloadService::beginDownloadingFilesForRequests(const QList<DownloadRequest> &requests)
{
    for (const DownloadRequest &request : requests) {
        const QString sessionName =
            UserConfigService::allowCellularDownloads() ? ForegroundCellular : ForegroundWifi;
        const DownloadPtr active = downloadForURLIncludeFailed(request.url, false);
        const DownloadPtr any = downloadForURLIncludeFailed(request.url, true);
        const bool fileExists = downloadFileExistsForURL(request.url);
        if (active && isBackgroundSession(active->session())) {
            DownloadLog::movingToForeground(active->session());
            if (const auto twin = foregroundSessionForSession(active->session()))
                migrateTaskForDownloadToSession(active, nameForSession(*twin));
        }
        // A download given back by a journal learns its catalogue size from the first request.
        if (active && active->bytes() == 0)
            active->setBytes(request.expectedBytes);
        if (active || any || fileExists) {
            DownloadLog::alreadyExists();
            continue;
        }
        const QString identifier = identifierForURL(request.url);
        // A download that failed for good starts again with its record: its row may be stored.
        DownloadPtr download = m_tables.takeGivenUp(identifier);
        if (download) {
            download->setError(false);
            download->setErrorCode(0);
        } else {
            download = pt::RecordStore::make<Download>();
        }
        {
            std::lock_guard lock(m_refusedMutex);
            m_sizeChecks.remove(identifier);
        }
        download->setUrl(request.url);
        download->setIdentifier(identifier);
        download->setSession(sessionName);
        download->setBytes(request.expectedBytes);
        DownloadProgress progress;
        progress.identifier = identifier;
        progress.url = request.url;
        progress.expectedFileSizeBytes = qint64(request.expectedBytes);
        m_tables.insertDownload(download);
        m_tables.insertProgress(progress);
        const auto session = sessionForSessionName(sessionName);
        m_anyTaskMade = true;
        auto task = session->downloadTaskWithUrl(request.url);
        DownloadLog::startingDownload(sessionName, request.url);
        task->resume();
    }
}

// Queries ---------------------------------------------------------------------------------

QString DownloadService::identifierForURL(const QUrl &url)
{
    return DownloadFiles::fileNameForUrl(url);
}

QStringList DownloadService::identifiersForURLs(const QList<QUrl> &urls)
{
    QStringList identifiers;
    identifiers.reserve(urls.size());
    for (const QUrl &url : urls)
        identifiers.append(identifierForURL(url));
    return identifiers;
}

bool DownloadService::downloadFileExistsForURL(const QUrl &url)
{
    if (url.isEmpty())
        return false;
    const QString folder = DownloadFiles::downloadDirectory();
    DownloadFiles::createDirectoryPathIfMissing(folder);
    return QFileInfo::exists(QDir(folder).filePath(identifierForURL(url)));
}

QString DownloadService::localPathForURL(const QUrl &url)
{
    return QDir(DownloadFiles::downloadDirectory()).filePath(identifierForURL(url));
}

bool DownloadService::isDownloadRequiredForURLs(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        if (!downloadFileExistsForURL(url))
            return true;
    }
    return false;
}

DownloadPtr DownloadService::downloadForURLIncludeFailed(const QUrl &url, bool includeFailed) const
{
    return m_tables.download(identifierForURL(url), includeFailed);
}

QList<DownloadPtr> DownloadService::downloadsForURLsIncludeFailed(const QList<QUrl> &urls,
                                                                  bool includeFailed) const
{
    QList<DownloadPtr> found;
    for (const QUrl &url : urls) {
        if (DownloadPtr download = downloadForURLIncludeFailed(url, includeFailed))
            found.append(download);
    }
    return found;
}

qsizetype DownloadService::downloadCountForURLs(const QList<QUrl> &urls, bool includeFailed)
{
    return downloadsForURLsIncludeFailed(urls, includeFailed).size();
}

DownloadPtr DownloadService::downloadForTask(const pt::UrlSessionTaskPtr &task) const
{
    return task ? downloadForURLIncludeFailed(task->originalRequestUrl(), false) : nullptr;
}

std::optional<DownloadProgress>
DownloadService::progressForIdentifier(const QString &identifier) const
{
    return m_tables.progress(identifier);
}

std::optional<DownloadProgress>
DownloadService::downloadProgressForDownload(const DownloadPtr &download) const
{
    if (!download)
        return std::nullopt;
    return m_tables.progress(download->identifier());
}

DownloadProgress DownloadService::progressForURLs(const QList<QUrl> &urls)
{
    return m_tables.sumOfProgress(identifiersForURLs(urls));
}

bool DownloadService::autoDownloadMusic()
{
    return UserConfigService::autoDownloadMusic();
}

DownloadFailures DownloadService::takeUnannouncedFailures(const QList<QUrl> &urls)
{
    return m_tables.takeUnannouncedFailures(identifiersForURLs(urls));
}

void DownloadService::removeDownload(const DownloadPtr &download)
{
    if (!download)
        return;
    if (!download->identifier().isEmpty())
        m_tables.removeDownload(download->identifier());
    if (!m_terminated) // the database is closed after termination
        download->remove();
}

int DownloadService::downloadsInForegroundSession() const
{
    return m_tables.countInSessions({ForegroundCellular, ForegroundWifi});
}

// Sessions --------------------------------------------------------------------------------

std::shared_ptr<pt::UrlSession> DownloadService::sessionForSessionName(const QString &name) const
{
    std::lock_guard lock(m_sessionsMutex);
    if (name == BackgroundCellular)
        return m_backgroundSessionCellular;
    if (name == BackgroundWifi)
        return m_backgroundSessionWifi;
    if (name == ForegroundCellular)
        return m_foregroundSessionCellular;
    if (name == ForegroundWifi)
        return m_foregroundSessionWifi;
    return nullptr;
}

QString DownloadService::nameForSession(const pt::UrlSession &session) const
{
    const QString description = session.sessionDescription();
    QString name = QStringLiteral("unknown");
    for (const QString &candidate : kSessionOrder) {
        const auto known = sessionForSessionName(candidate);
        if (known && known->sessionDescription() == description) {
            name = candidate;
            break;
        }
    }
    DownloadLog::sessionDescription(name, description);
    return name;
}

bool DownloadService::isForegroundSession(const QString &name)
{
    return name == ForegroundCellular || name == ForegroundWifi;
}

bool DownloadService::isBackgroundSession(const QString &name)
{
    return name == BackgroundCellular || name == BackgroundWifi;
}

std::shared_ptr<pt::UrlSession>
DownloadService::foregroundSessionForSession(const QString &name) const
{
    if (name == BackgroundWifi)
        return sessionForSessionName(ForegroundWifi);
    if (name == BackgroundCellular)
        return sessionForSessionName(ForegroundCellular);
    return sessionForSessionName(name);
}

std::shared_ptr<pt::UrlSession>
DownloadService::backgroundSessionForSession(const QString &name) const
{
    if (name == ForegroundWifi)
        return sessionForSessionName(BackgroundWifi);
    if (name == ForegroundCellular)
        return sessionForSessionName(BackgroundCellular);
    return sessionForSessionName(name);
}

// Moves -----------------------------------------------------------------------------------

void DownloadService::migrateTasksFromSessionToSession(const QString &source, const QString &target)
{
    DownloadLog::migrating(source, target);
    const auto session = sessionForSessionName(source);
    if (!session)
        return;
    // Before this run made or moved a task, a session holds only what its journal gave back at
    // its creation: when that is nothing, asking would start its delegate queue's thread only
    // to hear so (at launch, then joined at termination).
    if (!m_anyTaskMade && session->currentTasks().isEmpty()) {
        DownloadLog::migratingCount(0);
        return;
    }
    session->getTasksWithCompletionHandler(
        [this, target](const QList<pt::UrlSessionTaskPtr> &tasks) {
            DownloadLog::migratingCount(int(tasks.size()));
            for (const pt::UrlSessionTaskPtr &task : tasks)
                migrateTaskToSession(task, target);
        });
}

void DownloadService::migrateTaskForDownloadToSession(const DownloadPtr &download,
                                                      const QString &target)
{
    const QString urlText = TrackURL::canonicalText(download->url());
    for (const QString &name : kSessionOrder) {
        if (name == target)
            continue;
        const auto session = sessionForSessionName(name);
        if (!session)
            continue;
        session->getTasksWithCompletionHandler(
            [this, name, target, urlText](const QList<pt::UrlSessionTaskPtr> &tasks) {
                for (const pt::UrlSessionTaskPtr &task : tasks) {
                    if (TrackURL::canonicalText(task->originalRequestUrl()) != urlText)
                        continue;
                    DownloadLog::conditionallyMigrating(name, target);
                    migrateTaskToSession(task, target);
                }
            });
    }
}

void DownloadService::migrateTaskToSession(const pt::UrlSessionTaskPtr &task, const QString &target)
{
    // A task being cancelled is on its way to another session already: a second move (a
    // termination re-check listing it before the first move is through) would fetch it again
    // from byte 0 beside the first.
    if (task->state() == pt::UrlSessionTask::State::Canceling)
        return;
    m_anyTaskMade = true;
    task->cancelByProducingResumeData([this, task, target](const QByteArray &resumeData) {
        const auto session = sessionForSessionName(target);
        if (!session)
            return;
        pt::UrlSessionTaskPtr moved;
        if (!resumeData.isEmpty())
            moved = session->downloadTaskWithResumeData(resumeData);
        DownloadLog::migratingTask(moved != nullptr, target, task->originalRequestUrl());
        if (!moved)
            moved = session->downloadTaskWithUrl(task->originalRequestUrl());
        moved->resume();
        if (m_terminated)
            return; // the database is closed after termination
        // A failed download's retry moves too: its row must name where it runs now, or a quit
        // would wait on it in a session it left.
        if (const DownloadPtr download =
                downloadForURLIncludeFailed(task->originalRequestUrl(), true)) {
            download->setSession(target);
            DownloadLog::saveResult(int(download->save()));
        }
    });
}
