#include "App/SingleInstance.h"

#include "App/InstanceLock.h"
#include "App/InstanceSocket.h"
#include "App/LocalSocket.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QThread>

#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcInstance, "pt.app.instance")

const QString kLockFileName = QStringLiteral("pulsetide.lock");
// A link is one line; a reset link is far shorter than this.
constexpr qint64 kMaxRequestBytes = 4096;
const QByteArray kAcknowledgement = QByteArrayLiteral("ok\n");
// How long a later instance keeps trying: the owner may have taken the lock a moment ago and
// not be listening yet.
constexpr int kConnectAttemptsMs = 3000;
// The owner answers from its event loop, which a busy start-up may keep a while.
constexpr int kAnswerWaitMs = 10000;

} // namespace

SingleInstance::SingleInstance(const QString &dataHome, QObject *parent)
    : QObject(parent), m_home(dataHome),
      m_lock(std::make_unique<InstanceLock>(QDir(dataHome).filePath(kLockFileName)))
{
}

SingleInstance::~SingleInstance()
{
    // The socket goes before the lock, so that no later instance that owns the folder finds a
    // listener still there.
    if (m_server)
        m_server->close();
}

bool SingleInstance::lastOwnerEndedCleanly() const
{
    return !m_lock->tookOverFromDeadOwner();
}

void SingleInstance::endAsUnclean()
{
    m_lock->keepFileAtEnd();
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

SingleInstance::Outcome SingleInstance::start(const QUrl &url, const std::function<void()> &owned)
{
    const Outcome outcome = claim(url, owned);
    if (outcome == Outcome::Primary)
        listenForLaterInstances();
    return outcome;
}

void SingleInstance::listenForLaterInstances()
{
    if (!listen())
        qCWarning(lcInstance) << "Later instances cannot reach this one: no socket";
}

SingleInstance::Outcome SingleInstance::claim(const QUrl &url, const std::function<void()> &owned)
{
    m_socketPath = InstanceSocket::path(m_home);
    const InstanceLock::Outcome locked = m_lock->tryLock();
    if (locked == InstanceLock::Outcome::Locked) {
        if (owned)
            owned();
        return Outcome::Primary;
    }
    if (locked != InstanceLock::Outcome::HeldElsewhere) {
        return refuse(QStringLiteral("cannot lock the data folder %1 (%2)")
                          .arg(QDir::toNativeSeparators(m_home),
                               locked == InstanceLock::Outcome::PermissionDenied
                                   ? QStringLiteral("permission denied")
                                   : QStringLiteral("the lock file cannot be written")));
    }
    return handOver(url);
}

bool SingleInstance::listen()
{
    if (m_socketPath.isEmpty())
        return false;
    m_server = new LocalServer(this);
    // This process owns the folder, so a socket already there was left by a dead owner.
    LocalServer::removeServer(m_socketPath);
    if (!m_server->listen(m_socketPath)) {
        qCWarning(lcInstance) << "Cannot listen for later instances:" << m_server->errorString();
        return false;
    }
    connect(m_server, &LocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return true;
}

SingleInstance::Outcome SingleInstance::handOver(const QUrl &url)
{
    const QString folder = QDir::toNativeSeparators(m_home);
    if (m_socketPath.isEmpty()) {
        return refuse(QStringLiteral("another instance is using the data folder %1, and there "
                                     "is no private folder for its socket")
                          .arg(folder));
    }
    int socket = -1;
    const QDeadlineTimer deadline(kConnectAttemptsMs);
    for (;;) {
        socket = LocalSocket::connectTo(m_socketPath);
        if (socket >= 0)
            break;
        if (deadline.hasExpired()) {
            return refuse(
                QStringLiteral("another instance is using the data folder %1 but does not answer")
                    .arg(folder));
        }
        QThread::msleep(100);
    }
    const auto closeSocket = qScopeGuard([socket] { ::close(socket); });
    // Checked on the connected socket itself, so the answer is about this very listener.
    if (!InstanceSocket::peerIsThisUser(socket)) {
        return refuse(QStringLiteral("the socket of the instance using the data folder %1 "
                                     "belongs to another user; nothing was handed over")
                          .arg(folder));
    }
    QByteArray answer;
    if (LocalSocket::writeAll(socket, (url.isValid() ? url.toEncoded() : QByteArray()) + '\n')) {
        const QDeadlineTimer answerDeadline(kAnswerWaitMs);
        while (!answer.endsWith('\n') && answer.size() <= kAcknowledgement.size() &&
               !answerDeadline.hasExpired()) {
            const QByteArray more = LocalSocket::readSome(
                socket, int(std::max<qint64>(1, answerDeadline.remainingTime())));
            if (more.isEmpty())
                break; // the owner closed the connection, or did not answer in time
            answer += more;
        }
    }
    if (answer != kAcknowledgement) {
        return refuse(
            QStringLiteral("the instance using the data folder %1 did not take the request")
                .arg(folder));
    }
    return Outcome::HandedOver;
}

SingleInstance::Outcome SingleInstance::refuse(const QString &reason)
{
    m_refusal = reason;
    return Outcome::Refused;
}

void SingleInstance::acceptConnection(LocalConnection *socket)
{
    connect(socket, &LocalConnection::disconnected, socket, &QObject::deleteLater);
    // The folder keeps others out already; a connection from another user is still not
    // a sender we take links from.
    if (!InstanceSocket::peerIsThisUser(socket->descriptor())) {
        qCWarning(lcInstance) << "Refused a connection from another user";
        socket->close();
        return;
    }
    connect(socket, &LocalConnection::readyRead, this, [this, socket] { readRequest(socket); });
}

void SingleInstance::readRequest(LocalConnection *socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxRequestBytes)
            socket->close();
        return;
    }
    // One request per connection.
    disconnect(socket, &LocalConnection::readyRead, this, nullptr);
    const QByteArray line = socket->readLine().trimmed();
    if (line.size() > kMaxRequestBytes) {
        socket->close();
        return;
    }
    socket->write(kAcknowledgement);
    socket->close();
    if (!line.isEmpty()) {
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty()) {
            qCInfo(lcInstance) << "Opening a link handed over by a later instance";
            Q_EMIT urlReceived(url);
        }
    }
    qCInfo(lcInstance) << "Coming forward for a later instance";
    Q_EMIT activationRequested();
}
