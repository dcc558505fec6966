#pragma once

#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>

class InstanceLock;
class LocalConnection;
class LocalServer;

// One live instance per data folder. The instance that owns the folder holds a lock file in
// it for the whole run and listens on a local socket in a folder only its user can enter
// (InstanceSocket). A later instance on the same folder hands its link, or a request to show
// the window, to the owner and goes; it talks only to a listener that runs as its own user.
// A lock or socket left by a crashed owner is taken over.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        Primary,    // this process owns the data folder and listens for later instances
        HandedOver, // the owner took the link (or the request to show itself); exit 0
        Refused,    // the folder is owned by an instance that cannot be trusted or reached
    };

    explicit SingleInstance(const QString &dataHome, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the data folder for this process, or hands the URL (which may be empty) to the
    // live instance that owns it. `owned` runs as soon as the folder is this process's, before
    // the socket is set up, so that work that needs the folder alone starts without waiting.
    Outcome start(const QUrl &url, const std::function<void()> &owned = {});
    // start() in two halves, for a caller that takes the folder before it has an event loop:
    // claim() takes it (or hands over) without listening; once the loop can run, the owner
    // calls listenForLaterInstances(). A later instance keeps trying to connect meanwhile.
    Outcome claim(const QUrl &url, const std::function<void()> &owned = {});
    void listenForLaterInstances();
    // Why start() refused, for the member: names the folder, never the link.
    QString refusal() const { return m_refusal; }
    QString socketPath() const { return m_socketPath; }
    // For the owner: whether the last instance that owned the folder ended cleanly, rather than
    // leaving its lock behind (a crash, a kill). True on a first start.
    bool lastOwnerEndedCleanly() const;
    // This run does not count as a clean end for the next owner (lastOwnerEndedCleanly() is
    // false there), as if it had crashed.
    void endAsUnclean();
    bool isListening() const;

Q_SIGNALS:
    // A link handed over by a later instance; activationRequested follows it.
    void urlReceived(const QUrl &url);
    // A later instance was started on this data folder: the window should come forward.
    void activationRequested();

private:
    bool listen();
    Outcome handOver(const QUrl &url);
    Outcome refuse(const QString &reason);
    void acceptConnection(LocalConnection *socket);
    void readRequest(LocalConnection *socket);

    QString m_home;
    QString m_socketPath;
    QString m_refusal;
    std::unique_ptr<InstanceLock> m_lock;
    LocalServer *m_server = nullptr;
};
