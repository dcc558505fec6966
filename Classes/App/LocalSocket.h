#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// The single-instance socket over plain Unix-domain sockets: Qt's local sockets would bring
// Qt Network, with its libraries, into every start.
namespace LocalSocket {

// Connects to the listener at `path` and returns the connected descriptor (close-on-exec,
// blocking), or -1.
int connectTo(const QString &path);
// Writes all of `data` to a blocking descriptor; false when the peer went away.
bool writeAll(int descriptor, const QByteArray &data);
// Reads what is there, waiting at most `waitMs` for it; empty at the end of the stream or
// when nothing came in time.
QByteArray readSome(int descriptor, int waitMs);

} // namespace LocalSocket

// One accepted connection, read from the event loop. Closed when deleted.
class LocalConnection : public QObject
{
    Q_OBJECT
public:
    LocalConnection(int descriptor, QObject *parent);
    ~LocalConnection() override;

    int descriptor() const { return m_descriptor; }
    qint64 bytesAvailable() const { return m_buffer.size(); }
    bool canReadLine() const { return m_buffer.contains('\n'); }
    // Up to and with the first line break, taken out of what was read.
    QByteArray readLine();
    // Sends `data` as far as the socket takes it at once (a short answer always fits).
    void write(const QByteArray &data);
    // Closes the connection; disconnected follows from the event loop.
    void close();

Q_SIGNALS:
    void readyRead();
    // The peer closed its end, the connection failed or close() was called.
    void disconnected();

private:
    void readAvailable();

    int m_descriptor;
    QSocketNotifier *m_notifier; // child of this
    QByteArray m_buffer;
};

// Listens at a path; only this user may connect to it.
class LocalServer : public QObject
{
    Q_OBJECT
public:
    explicit LocalServer(QObject *parent = nullptr);
    ~LocalServer() override;

    // Removes a socket left at `path` (by an owner that ended without closing it).
    static void removeServer(const QString &path);
    bool listen(const QString &path);
    bool isListening() const { return m_descriptor >= 0; }
    QString errorString() const { return m_error; }
    // Stops listening and removes the socket file.
    void close();

Q_SIGNALS:
    // A connection accepted from the event loop; it is a child of the server.
    void newConnection(LocalConnection *connection);

private:
    void acceptPending();

    int m_descriptor = -1;
    QString m_path;
    QString m_error;
    QSocketNotifier *m_notifier = nullptr; // child of this while listening
};
