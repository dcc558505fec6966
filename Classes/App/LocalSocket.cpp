/*
 * Wraps raw Unix-domain stream sockets with two kinds of interface. The free functions in
 * LocalSocket work on blocking descriptors and retry calls interrupted by signals; a later
 * instance uses them. LocalServer and LocalConnection are non-blocking and are driven by
 * QSocketNotifier wake-ups in the event loop. The server accepts every pending client into a
 * LocalConnection child, and each connection buffers what it reads until the caller takes whole
 * lines.
 */
#include "App/LocalSocket.h"

#include <QFile>
#include <QMetaObject>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// sun_path needs a terminating zero byte, so an empty name or one that fills the whole array is
// rejected. With a 108-byte sun_path, as on Linux, at most 107 bytes fit, and the zeroing above
// supplies the terminator.
bool socketAddress(const QString &path, sockaddr_un &address)
{
    const QByteArray encoded = QFile::encodeName(path);
    address = {};
    address.sun_family = AF_UNIX;
    if (encoded.isEmpty() || size_t(encoded.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    return true;
}

void closeDescriptor(int descriptor)
{
    if (descriptor >= 0)
        ::close(descriptor);
}

} // namespace

namespace LocalSocket {

int connectTo(const QString &path)
{
    sockaddr_un address;
    if (!socketAddress(path, address))
        return -1;
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return -1;
    int connected;
    do {
        connected = ::connect(descriptor, reinterpret_cast<const sockaddr *>(&address),
                              sizeof(address));
    } while (connected != 0 && errno == EINTR);
    if (connected != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

bool writeAll(int descriptor, const QByteArray &data)
{
    qsizetype written = 0;
    while (written < data.size()) {
        // MSG_NOSIGNAL makes a vanished peer give an error rather than raise SIGPIPE.
        const ssize_t sent = ::send(descriptor, data.constData() + written,
                                    size_t(data.size() - written), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        // A send of 0 bytes also counts as failure, so the loop cannot spin without progress.
        if (sent <= 0)
            return false;
        written += sent;
    }
    return true;
}

QByteArray readSome(int descriptor, int waitMs)
{
    pollfd waiting{descriptor, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&waiting, 1, waitMs);
    } while (ready < 0 && errno == EINTR);
    // A timeout (0) or a poll error gives the same empty result as the end of the stream.
    if (ready <= 0)
        return {};
    char chunk[4096];
    ssize_t received;
    do {
        received = ::recv(descriptor, chunk, sizeof(chunk), 0);
    } while (received < 0 && errno == EINTR);
    // One recv takes at most 4096 bytes; callers loop until they have a whole answer.
    return received > 0 ? QByteArray(chunk, qsizetype(received)) : QByteArray();
}

} // namespace LocalSocket

LocalConnection::LocalConnection(int descriptor, QObject *parent)
    : QObject(parent), m_descriptor(descriptor),
      m_notifier(new QSocketNotifier(qintptr(descriptor), QSocketNotifier::Read, this))
{
    connect(m_notifier, &QSocketNotifier::activated, this, &LocalConnection::readAvailable);
}

LocalConnection::~LocalConnection()
{
    closeDescriptor(m_descriptor);
}

QByteArray LocalConnection::readLine()
{
    const qsizetype end = m_buffer.indexOf('\n');
    // With no line break, the whole buffer is taken. For "ab\ncd", the result is "ab\n" and "cd"
    // stays.
    const QByteArray line = end < 0 ? std::exchange(m_buffer, {}) : m_buffer.left(end + 1);
    m_buffer.remove(0, line.size());
    return line;
}

void LocalConnection::write(const QByteArray &data)
{
    if (m_descriptor >= 0)
        ::send(m_descriptor, data.constData(), size_t(data.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
}

void LocalConnection::close()
{
    if (m_descriptor < 0)
        return;
    // The notifier is disabled so it never reports on a descriptor that is closed. Setting -1
    // makes a second close() and the destructor do nothing.
    m_notifier->setEnabled(false);
    ::close(m_descriptor);
    m_descriptor = -1;
    // The signal is queued, so its slots run only after close() and its caller have returned.
    QMetaObject::invokeMethod(this, &LocalConnection::disconnected, Qt::QueuedConnection);
}

void LocalConnection::readAvailable()
{
    char chunk[4096];
    const ssize_t received = ::recv(m_descriptor, chunk, sizeof(chunk), MSG_DONTWAIT);
    // A wake-up with nothing to read waits for the next activation instead of closing.
    if (received < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
        return;
    // 0 means the peer closed its end; any other failure also ends the connection.
    if (received <= 0) {
        close();
        return;
    }
    m_buffer.append(chunk, qsizetype(received));
    Q_EMIT readyRead();
}

LocalServer::LocalServer(QObject *parent) : QObject(parent) {}

LocalServer::~LocalServer()
{
    close();
}

void LocalServer::removeServer(const QString &path)
{
    struct stat info = {};
    // lstat does not follow a link, so a link named like the socket is left alone.
    const QByteArray encoded = QFile::encodeName(path);
    // Only a socket: whatever else has that name is not ours to delete.
    if (::lstat(encoded.constData(), &info) == 0 && S_ISSOCK(info.st_mode))
        ::unlink(encoded.constData());
}

bool LocalServer::listen(const QString &path)
{
    // Listening again first drops any earlier socket and its file.
    close();
    sockaddr_un address;
    if (!socketAddress(path, address)) {
        m_error = QStringLiteral("the socket path is too long");
        return false;
    }
    // The socket is non-blocking so that the accept loop ends with EAGAIN instead of hanging.
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The folder is private already (InstanceSocket); the mode set right after binding keeps
    // the socket this user's wherever it lives.
    if (::bind(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0 ||
        ::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(descriptor, SOMAXCONN) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(descriptor);
        return false;
    }
    // The path is kept so close() can remove the socket file.
    m_descriptor = descriptor;
    m_path = path;
    m_notifier = new QSocketNotifier(qintptr(descriptor), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &LocalServer::acceptPending);
    return true;
}

void LocalServer::close()
{
    if (m_descriptor < 0)
        return;
    // The notifier goes before the descriptor is closed, so it never watches a closed number.
    delete m_notifier;
    m_notifier = nullptr;
    ::close(m_descriptor);
    m_descriptor = -1;
    ::unlink(QFile::encodeName(m_path).constData());
    m_path.clear();
}

void LocalServer::acceptPending()
{
    // The loop rechecks m_descriptor because a newConnection slot may close the server.
    while (m_descriptor >= 0) {
        const int accepted =
            ::accept4(m_descriptor, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (accepted < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // EAGAIN: nothing more waits; anything else: tried again on the next wake-up
        }
        // The accepted descriptor is non-blocking and close-on-exec, as LocalConnection's reads
        // expect.
        Q_EMIT newConnection(new LocalConnection(accepted, this));
    }
}
