#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

namespace pt::brandserver {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

// A request as the server received it; also what the request log keeps.
struct ServerRequest
{
    QByteArray method;
    QString path;                              // decoded, without the query
    QByteArray query;                          // as sent, still percent-encoded
    QList<std::pair<QString, QString>> params; // the query, decoded
    HeaderList headers;                        // names as sent
    QByteArray body;
    QStringList captures; // groups of the route pattern that matched

    // Header names compare without regard to case; an absent header gives an empty value.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    QString param(const QString &name) const;
    // The body as a JSON object; empty when it is not one.
    QJsonObject jsonBody() const;
};

// What a route answers. JSON replies use "application/json", the type the app accepts.
// The text "{{base}}" in a body becomes the server's base URL, so fixtures can point at media
// on whatever port the server got.
struct ServerReply
{
    int status = 200;
    QByteArray contentType = QByteArrayLiteral("application/json");
    QByteArray body;
    HeaderList headers;

    static ServerReply json(const QJsonObject &object, int status = 200);
    // The envelope of a refused call: {"result": false}.
    static ServerReply failure();
    // {"result": true} plus the payload under `key` (nothing added for an empty key).
    static ServerReply success(const QString &key = {}, const QJsonValue &payload = {});
};

// Holds the answers of a script until the test opens it, so that a test can act while a
// request is in flight and let the answer arrive afterwards, waiting for events rather than
// for a time. Stopping the server opens it.
class ReplyGate
{
public:
    void open();
    // Returns once the gate is open.
    void wait();

private:
    std::mutex m_mutex; // guards m_open; opened on the test's thread, waited on server threads
    std::condition_variable m_opened;
    bool m_open = false;
};

// A test's instruction for the next requests to one method and path, taking precedence over
// the route. Without a status (0) the route still answers, after the delay.
struct ScriptedReply
{
    int status = 0;
    QByteArray contentType = QByteArrayLiteral("application/json");
    QByteArray body{};
    HeaderList headers{};
    std::chrono::milliseconds delay{0};
    // The answer waits until this gate opens (after the delay, if any).
    std::shared_ptr<ReplyGate> heldBy{};
    // Sends headers that promise a body, then closes the connection.
    bool cutConnection = false;
    // Answers this many bytes of filler, made as they leave and never compressed (nothing of
    // the size is held, so a test can send a gigabyte): with a Content-Length, or in chunks
    // without one when `chunked` is set. The status defaults to 200 here.
    qint64 generatedBodyBytes = -1;
    bool chunked = false;
    // How many requests it answers; a negative count answers every one.
    int times = -1;
};

// Test controls for media files.
struct MediaControls
{
    qint64 bytesPerSecond = 0;      // throttle; 0 sends at full speed
    qint64 cutAfterBytes = -1;      // closes the connection after this many body bytes
    int errorStatus = 0;            // answers this status instead of the file
    bool ignoreRange = false;       // behaves like a server without range support
    bool omitContentLength = false; // chunked transfer, so the size is unknown to the client
    // Servers and caches that lie about ranges and lengths:
    bool rangeIgnoresValidator = false; // a Range is served from the current file even when
                                        // its If-Range names another version
    qint64 rangeTotalShortBy = 0;       // a 206's Content-Range total is this much too small
    qint64 lengthShortBy = 0; // Content-Length is this much smaller than the body that follows
};

} // namespace pt::brandserver
