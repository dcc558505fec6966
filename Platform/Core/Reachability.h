#pragma once

#include <QMap>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

class QNetworkInformation;
class QTimer;

namespace pt {

// Watches whether a host (or, without one, the general internet connection) can be reached.
// Created and destroyed on the main thread; handlers and statusChanged run there on every
// change of status. The platform's network information backend serves when one loads (the
// first report waits for it: see NetworkInformationBackend); otherwise a light probe of the
// network interfaces runs every few seconds.
class Reachability : public QObject
{
    Q_OBJECT
public:
    enum Status { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaCellular = 2 };
    Q_ENUM(Status)

    using Handler = std::function<void(Status)>;

    // host: a host name or address, optionally with ":port"; empty watches the internet.
    explicit Reachability(const QString &host = {}, QObject *parent = nullptr);
    ~Reachability() override;

    const QString &host() const { return m_host; }
    // The last status reported to the handlers (NotReachable until the first report); any
    // thread may read it.
    Status status() const { return static_cast<Status>(m_status.load()); }

    // A handler replaces any handler under the same key.
    void addHandler(const QString &key, Handler handler);
    void removeHandler(const QString &key);

    // Test hook (any thread): every watcher reports this status instead of the measured one
    // until the override is cleared; the watchers re-evaluate on the main thread at once.
    static void setStatusOverride(std::optional<Status> status);
    static std::optional<Status> statusOverride();

Q_SIGNALS:
    void statusChanged(pt::Reachability::Status status);

private:
    void evaluate();
    Status measure();
    static void reevaluateAll();

    QString m_host;
    bool m_loopbackHost = false;
    std::atomic_int m_status{NotReachable}; // written on the main thread, read anywhere
    std::mutex m_handlersMutex; // guards m_handlers; added and removed from any thread
    QMap<QString, Handler> m_handlers;
    QTimer *m_probeTimer = nullptr;
    bool m_measurable = false; // the backend has loaded, or none is needed
    QNetworkInformation *m_backend = nullptr; // lives as long as the application
};

} // namespace pt
