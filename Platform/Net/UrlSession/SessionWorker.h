#pragma once

#include "Platform/Net/UrlSession/ResumeData.h"
#include "Platform/Net/UrlSession/SessionJournal.h"
#include "Platform/Net/UrlSession/UrlSessionTask.h"

#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace pt {

class NetworkAccess;
class NetworkMonitor;
class UrlSession;

// The transfers of one session. Lives on the session's thread and owns its network access
// manager; every function runs there (the session hops to it).
class SessionWorker : public QObject
{
    Q_OBJECT
public:
    SessionWorker(UrlSession &session, NetworkMonitor &monitor, QString partialDirectory);
    ~SessionWorker() override;

    void startTask(const UrlSessionTaskPtr &task, std::optional<ResumeData> resume);
    void cancelTask(const UrlSessionTaskPtr &task, bool produceResumeData,
                    const UrlSessionTask::ResumeDataHandler &handler);
    void cancelAll();
    // Stops every transfer and answers what is needed to go on with each one later.
    QList<SessionJournal::PausedTask> suspendAll();
    // Stops everything without telling anyone (the session is going away). A journaled
    // session's transfers stay in its journal, as if the process had ended.
    void shutdown();
    // Starts what may start and holds back what may not, for the network there is now.
    void schedulePump();

private:
    struct Transfer;
    enum class HeaderCheck { Ok, Failed, Restarted };

    void pump();
    bool networkAllowed() const;
    void begin(Transfer &transfer);
    void onReadyRead(quint64 id);
    void onFinished(quint64 id);
    void onTimedOut(quint64 id);
    HeaderCheck checkHeaders(Transfer &transfer);
    void restartFromZero(Transfer &transfer);
    bool writeAvailable(Transfer &transfer);
    void pause(Transfer &transfer);
    void stopReply(Transfer &transfer);
    void fail(quint64 id, const Error &error);
    void succeed(quint64 id);
    bool isResumable(const Transfer &transfer) const;
    QByteArray resumeDataFor(const Transfer &transfer) const;
    void syncReceived(Transfer &transfer);
    // The journal of a background session follows its transfers: at once when one comes or
    // goes, and at most once per kCheckpointInterval while bytes arrive.
    void scheduleCheckpoint();
    void writeCheckpoint();
    // The transfers as the journal names them, their received bytes synced first.
    QList<SessionJournal::PausedTask> runningTasks();
    std::unique_ptr<Transfer> take(quint64 id);
    Transfer *find(quint64 id);
    QString partialPath(const QString &name) const;

    UrlSession &m_session;
    NetworkMonitor &m_monitor;
    const QString m_partialDirectory;
    NetworkAccess *m_manager = nullptr; // child of this, made on the session's thread
    std::map<quint64, std::unique_ptr<Transfer>> m_transfers;
    std::vector<quint64> m_order; // transfers in the order they were started
    bool m_pumpScheduled = false;
    QTimer *m_checkpointTimer = nullptr; // child of this, made on the session's thread
};

} // namespace pt
