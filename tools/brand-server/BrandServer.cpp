#include "tools/brand-server/BrandServer.h"

#include "tools/brand-server/MediaServer.h"
#include "tools/brand-server/ReplyCompression.h"
#include "tools/brand-server/Routes.h"

#include <QRegularExpression>
#include <QUrlQuery>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <httplib.h>
#include <memory>
#include <thread>

namespace pt::brandserver {

namespace {

// Paths with this prefix go to the media server for GET and HEAD with the prefix stripped; other
// methods fall through to the routes.
const QString kMediaPrefix = QStringLiteral("/media/");

// A registered handler with its method and path pattern, anchored at registration so it must match
// the whole path.
struct Route
{
    QByteArray method;
    QRegularExpression pattern;
    BrandServer::Handler handler;
};

// A queued scripted reply for one exact method and path, consulted before the media server and the
// routes.
struct Script
{
    QByteArray method;
    QString path;
    ScriptedReply reply;
};

// The query is the raw text after the first '?' of the target and stays empty when there is none.
ServerRequest toServerRequest(const httplib::Request &request)
{
    ServerRequest result;
    result.method = QByteArray::fromStdString(request.method);
    result.path = QString::fromStdString(request.path);
    const auto queryStart = request.target.find('?');
    if (queryStart != std::string::npos)
        result.query = QByteArray::fromStdString(request.target.substr(queryStart + 1));
    for (const auto &[key, value] : request.params)
        result.params.append({QString::fromStdString(key), QString::fromStdString(value)});
    for (const auto &[name, value] : request.headers)
        result.headers.append({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
    result.body = QByteArray::fromStdString(request.body);
    return result;
}

// Headers, then the connection closes before the promised body.
void cutConnection(httplib::Response &response, const QByteArray &contentType)
{
    // A 1024-byte length is promised but the provider fails on its first call, so no body follows
    // the headers.
    response.status = 200;
    response.set_content_provider(1024, contentType.toStdString(),
                                  [](size_t, size_t, httplib::DataSink &) { return false; });
}

// One block of pseudo-random bytes, repeated.
const QByteArray &fillerBlock()
{
    // Built once on first use: 64 KiB from a shift-and-xor generator with a fixed seed, so every
    // run sends the same filler.
    static const QByteArray block = [] {
        QByteArray bytes(64 * 1024, Qt::Uninitialized);
        quint32 state = 0x9e3779b9u;
        for (char &byte : bytes) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            byte = char(state);
        }
        return bytes;
    }();
    return block;
}

// `length` bytes of filler, written block by block as the connection takes them; a client that
// goes away ends it.
void sendGenerated(httplib::Response &response, qint64 length, bool chunked,
                   const QByteArray &contentType)
{
    // The count of bytes sent is shared through a pointer because the library calls the provider
    // repeatedly, on copies of the lambdas.
    const auto sent = std::make_shared<qint64>(0);
    const auto writeNext = [length, sent](httplib::DataSink &sink) {
        const QByteArray &block = fillerBlock();
        // Each call writes at most one block: for a length of 100000 the first call sends 65536
        // bytes and the second 34464. A failed write ends the body.
        const qint64 size = std::min<qint64>(block.size(), length - *sent);
        if (size > 0 && !sink.write(block.constData(), size_t(size)))
            return false;
        *sent += size;
        return true;
    };
    if (chunked) {
        response.set_chunked_content_provider(
            contentType.toStdString(), [writeNext, length, sent](size_t, httplib::DataSink &sink) {
                if (!writeNext(sink))
                    return false;
                // The chunked stream ends only once the whole length is out; a length of zero ends
                // it on the first call.
                if (*sent >= length)
                    sink.done();
                return true;
            });
    } else {
        response.set_content_provider(
            size_t(length), contentType.toStdString(),
            [writeNext](size_t, size_t, httplib::DataSink &sink) { return writeNext(sink); });
    }
}

// A body of a known length leaves as given: the library compresses only bodies set as content
// (for "br" at its slowest quality, see ReplyCompression.h).
void sendAsGiven(httplib::Response &response, const QByteArray &bytes,
                 const QByteArray &contentType)
{
    // The bytes are captured by value so they outlive this call; the library asks for slices by
    // offset and length.
    response.set_content_provider(
        size_t(bytes.size()), contentType.toStdString(),
        [bytes](size_t offset, size_t length, httplib::DataSink &sink) {
            return sink.write(bytes.constData() + offset, length);
        });
}

} // namespace

struct BrandServer::Impl
{
    // The media server is handed pause, so its own delays also end as soon as the server stops.
    explicit Impl(const BrandServerOptions &options)
        : replyDelay(options.replyDelay),
          mediaDir(options.mediaDir.isEmpty() ? defaultMediaDir() : options.mediaDir),
          printMediaRequests(options.printMediaRequests),
          media(mediaDir, [this](std::chrono::milliseconds delay) { return pause(delay); })
    {
    }

    void handle(const httplib::Request &request, httplib::Response &response);
    std::optional<ScriptedReply> takeScript(const QByteArray &method, const QString &path);
    void write(const ServerReply &reply, const ServerRequest &request, httplib::Response &response);
    bool pause(std::chrono::milliseconds delay);
    bool isStopping() const;
    QByteArray baseUrl(const ServerRequest &request) const;

    // Set by the test thread, read by the server threads before each answer.
    std::atomic<std::chrono::milliseconds> replyDelay;
    Fixtures fixtures;
    Members members;
    const QString mediaDir;
    const bool printMediaRequests;
    MediaServer media;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    std::atomic<quint16> port{0}; // written by start(), read by any thread

    mutable std::mutex mutex; // guards everything below; server threads and the test thread
    std::condition_variable wake;
    bool stopping = false;
    std::vector<Route> routes;
    std::deque<Script> scripts;
    std::vector<std::shared_ptr<ReplyGate>> gates; // of the scripts added, opened by stop()
    QList<ServerRequest> log;
};

// Waits up to delay and returns true if it ran out. It returns false at once if already stopping,
// or as soon as stop() sets stopping and notifies, so callers answer 503.
bool BrandServer::Impl::pause(std::chrono::milliseconds delay)
{
    std::unique_lock lock(mutex);
    return !wake.wait_for(lock, delay, [this] { return stopping; });
}

bool BrandServer::Impl::isStopping() const
{
    std::lock_guard lock(mutex);
    return stopping;
}

// Only the first queued script for this exact method and path is used. A positive times counts
// down, and the script is dropped when it reaches zero. A negative times is never decremented, so
// that script answers every matching request.
std::optional<ScriptedReply> BrandServer::Impl::takeScript(const QByteArray &method,
                                                           const QString &path)
{
    std::lock_guard lock(mutex);
    for (auto it = scripts.begin(); it != scripts.end(); ++it) {
        if (it->method != method || it->path != path)
            continue;
        ScriptedReply reply = it->reply;
        if (it->reply.times > 0 && --it->reply.times == 0)
            scripts.erase(it);
        return reply;
    }
    return std::nullopt;
}

QByteArray BrandServer::Impl::baseUrl(const ServerRequest &request) const
{
    QByteArray host = request.header("Host");
    if (host.isEmpty())
        host = "127.0.0.1:" + QByteArray::number(port.load());
    return "http://" + host;
}

void BrandServer::Impl::write(const ServerReply &reply, const ServerRequest &request,
                              httplib::Response &response)
{
    response.status = reply.status;
    for (const auto &[name, value] : reply.headers)
        response.set_header(name.toStdString(), value.toStdString());
    QByteArray body = reply.body;
    body.replace("{{base}}", baseUrl(request));
    // Compression is considered only for a non-empty body of a compressible type when the reply
    // set no Content-Encoding of its own.
    if (!body.isEmpty() && isCompressible(reply.contentType) &&
        !response.has_header("Content-Encoding")) {
        const QByteArray accepted = request.header("Accept-Encoding");
        if (acceptsBrotli(accepted)) {
            // If brotli compression yields nothing, control falls through to the next check
            // instead of failing the reply.
            if (const auto compressed = brotliCompressed(body)) {
                response.set_header("Content-Encoding", "br");
                sendAsGiven(response, *compressed, reply.contentType);
                return;
            }
        }
        // The library picks brotli for any value that merely contains "br", even "br;q=0".
        if (accepted.toLower().contains("br")) {
            sendAsGiven(response, body, reply.contentType);
            return;
        }
    }
    // With neither a body nor a content type nothing is set, so the reply carries only its status
    // and headers.
    if (!body.isEmpty() || !reply.contentType.isEmpty())
        response.set_content(body.toStdString(), reply.contentType.toStdString());
}

void BrandServer::Impl::handle(const httplib::Request &httpRequest, httplib::Response &response)
{
    // The library would cut every body down to the Range header on its own; ranges are
    // answered here instead (If-Range, scripted cuts), so it must not apply them again.
    // The request object is the library's own non-const instance.
    const_cast<httplib::Request &>(httpRequest).ranges.clear();

    // The log and the optional media trace are written under the mutex before any delay, so a
    // request appears in requests() even if it later answers 503.
    ServerRequest request = toServerRequest(httpRequest);
    {
        std::lock_guard lock(mutex);
        log.append(request);
        if (printMediaRequests && request.path.startsWith(QLatin1String("/media/"))) {
            const auto shown = [&request](const char *name) {
                return request.hasHeader(name) ? request.header(name) : QByteArray("-");
            };
            std::printf("%s %s Range: %s If-Range: %s\n", request.method.constData(),
                        qPrintable(request.path), shown("Range").constData(),
                        shown("If-Range").constData());
            std::fflush(stdout);
        }
    }
    // The global delay applies to every request, scripted or not; pause returning false means the
    // server is stopping.
    if (const auto delay = replyDelay.load(); delay.count() > 0 && !pause(delay)) {
        response.status = 503; // stopping
        return;
    }

    if (const auto script = takeScript(request.method, request.path)) {
        // A script first waits its own delay, then its gate. Either wait ends with 503 when
        // stopping, and stopping is checked after the gate opens because stop() opens every gate.
        if (script->delay.count() > 0 && !pause(script->delay)) {
            response.status = 503;
            return;
        }
        if (script->heldBy) {
            script->heldBy->wait();
            if (isStopping()) {
                response.status = 503;
                return;
            }
        }
        if (script->cutConnection) {
            cutConnection(response, script->contentType);
            return;
        }
        if (script->generatedBodyBytes >= 0) {
            // Sent as it is made, never compressed (the library would compress a chunked JSON
            // body for a client that accepts it): a client's own check against compression
            // bombs must not be what stops it.
            const_cast<httplib::Request &>(httpRequest).headers.erase("Accept-Encoding");
            // A script status of zero means none was set, so generated bodies default to 200.
            response.status = script->status != 0 ? script->status : 200;
            for (const auto &[name, value] : script->headers)
                response.set_header(name.toStdString(), value.toStdString());
            sendGenerated(response, script->generatedBodyBytes, script->chunked,
                          script->contentType);
            return;
        }
        // A script with no cut, no generated body and no status only contributes its delay or
        // gate, and the request then carries on to the media server and the routes.
        if (script->status != 0) {
            write(ServerReply{script->status, script->contentType, script->body, script->headers},
                  request, response);
            return;
        }
    }

    if ((request.method == "GET" || request.method == "HEAD") &&
        request.path.startsWith(kMediaPrefix)) {
        media.serve(request.path.mid(kMediaPrefix.size()), httpRequest, response);
        return;
    }

    BrandServer::Handler handler;
    {
        std::lock_guard lock(mutex);
        // The latest route wins, so a test's own route overrides a default one.
        for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
            const Route &route = *it;
            const QByteArray method = request.method == "HEAD" ? QByteArray("GET") : request.method;
            if (route.method != method)
                continue;
            const auto match = route.pattern.match(request.path);
            if (!match.hasMatch())
                continue;
            // Only the groups are kept: /users/7/profile against /users/([^/]+)/profile gives
            // captures ["7"].
            request.captures = match.capturedTexts().mid(1);
            // The handler is copied out so it runs after the mutex is released, letting other
            // threads log and match while it works.
            handler = route.handler;
            break;
        }
    }
    // Unmatched requests answer 404 with a {"result": false} JSON body.
    if (!handler) {
        write(ServerReply::json(QJsonObject{{QStringLiteral("result"), false}}, 404), request,
              response);
        return;
    }
    write(handler(request), request, response);
}

// Members are read from the members array inside the fixture named members, so fixtures must load
// first. Default routes are registered after both, so any route a test adds later takes
// precedence.
BrandServer::BrandServer(BrandServerOptions options) : d(std::make_unique<Impl>(options))
{
    d->fixtures.load(options.fixturesDir.isEmpty() ? defaultFixturesDir() : options.fixturesDir);
    d->members.load(d->fixtures.value(QStringLiteral("members"))
                        .toObject()
                        .value(QStringLiteral("members"))
                        .toArray());
    if (options.defaultRoutes)
        registerDefaultRoutes(*this);
}

BrandServer::~BrandServer()
{
    stop();
}

bool BrandServer::start(quint16 port)
{
    // A running server is left as it is and reports success without rebinding.
    if (d->server)
        return true;
    {
        std::lock_guard lock(d->mutex);
        // Reset so that a server stopped earlier can start again and answer instead of replying
        // 503.
        d->stopping = false;
    }
    d->server = std::make_unique<httplib::Server>();
    // Short keep-alive so that stopping does not wait long for idle client connections.
    d->server->set_keep_alive_timeout(1);
    // The headers and the body of an answer leave in two writes; with Nagle's algorithm the
    // body then waits for the client's delayed acknowledgement (some 40 ms) on every answer of
    // a kept-alive connection. Web servers turn it off for the same reason.
    d->server->set_tcp_nodelay(true);
    const auto handler = [this](const httplib::Request &request, httplib::Response &response) {
        d->handle(request, response);
    };
    d->server->Get(".*", handler);
    d->server->Post(".*", handler);
    d->server->Put(".*", handler);
    d->server->Patch(".*", handler);
    d->server->Delete(".*", handler);
    d->server->Options(".*", handler);

    // A port of zero lets the system choose and the chosen port is stored; a fixed port that
    // cannot be bound, or any failed bind, drops the server and returns false.
    const int bound = port == 0 ? d->server->bind_to_any_port("127.0.0.1")
                                : (d->server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        d->server.reset();
        return false;
    }
    d->port = quint16(bound);
    auto listening = std::make_shared<std::atomic<bool>>(true);
    // listening turns false once listen_after_bind returns, so the wait below also ends when the
    // accept loop never starts.
    d->thread = std::thread([server = d->server.get(), listening] {
        server->listen_after_bind();
        *listening = false;
    });
    // stop() only reaches a server whose accept loop runs; wait for it so that a stop right
    // after start cannot be lost.
    while (!d->server->is_running() && *listening)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

// The order matters: stopping is set, pauses are woken and gates opened before the library server
// stops, so in-flight handlers finish with 503 instead of holding up the join.
void BrandServer::stop()
{
    if (!d->server)
        return;
    std::vector<std::shared_ptr<ReplyGate>> gates;
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
        gates.swap(d->gates);
    }
    d->wake.notify_all();
    // Gates are opened outside the lock; a released handler then calls isStopping, which takes the
    // same mutex.
    for (const auto &gate : gates)
        gate->open();
    d->server->stop();
    if (d->thread.joinable())
        d->thread.join();
    d->server.reset();
    d->port = 0;
}

quint16 BrandServer::port() const
{
    return d->port.load();
}

// The path is split at the first '?': "/auth?x=1" gives path /auth and query x=1 on the current
// port, which is 0 while the server is not running.
QUrl BrandServer::url(const QString &path, const QString &host) const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    url.setPort(port());
    const qsizetype queryStart = path.indexOf(QLatin1Char('?'));
    url.setPath(queryStart < 0 ? path : path.left(queryStart));
    if (queryStart >= 0)
        url.setQuery(path.mid(queryStart + 1));
    return url;
}

void BrandServer::setReplyDelay(std::chrono::milliseconds delay)
{
    d->replyDelay = delay;
}

void BrandServer::addRoute(const QByteArray &method, const QString &pathPattern, Handler handler)
{
    std::lock_guard lock(d->mutex);
    d->routes.push_back(Route{method,
                              QRegularExpression(QRegularExpression::anchoredPattern(pathPattern)),
                              std::move(handler)});
}

// A gate is remembered even when times is zero, so stop() or clearScripts() still opens it; a
// times of zero queues no script.
void BrandServer::script(const QByteArray &method, const QString &path, ScriptedReply reply)
{
    std::lock_guard lock(d->mutex);
    if (reply.heldBy)
        d->gates.push_back(reply.heldBy);
    if (reply.times != 0)
        d->scripts.push_back(Script{method, path, std::move(reply)});
}

void BrandServer::clearScripts()
{
    std::vector<std::shared_ptr<ReplyGate>> gates;
    {
        std::lock_guard lock(d->mutex);
        d->scripts.clear();
        gates.swap(d->gates);
    }
    for (const auto &gate : gates) // a request still held answers now
        gate->open();
}

QList<ServerRequest> BrandServer::requests() const
{
    std::lock_guard lock(d->mutex);
    return d->log;
}

// Matches the logged path exactly, and that path never includes the query.
QList<ServerRequest> BrandServer::requests(const QString &path) const
{
    std::lock_guard lock(d->mutex);
    QList<ServerRequest> matching;
    for (const ServerRequest &request : std::as_const(d->log)) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

void BrandServer::clearRequests()
{
    std::lock_guard lock(d->mutex);
    d->log.clear();
}

void BrandServer::setMediaControls(const QString &fileName, const MediaControls &controls)
{
    d->media.setControls(fileName, controls);
}

Fixtures &BrandServer::fixtures()
{
    return d->fixtures;
}

Members &BrandServer::members()
{
    return d->members;
}

QString BrandServer::mediaDir() const
{
    return d->mediaDir;
}

QString BrandServer::defaultFixturesDir()
{
    return QStringLiteral(PT_BRANDSERVER_FIXTURES_DIR);
}

QString BrandServer::defaultMediaDir()
{
    return QStringLiteral(PT_BRANDSERVER_MEDIA_DIR);
}

} // namespace pt::brandserver
