#pragma once

#include "tools/brand-server/Fixtures.h"
#include "tools/brand-server/Members.h"
#include "tools/brand-server/ServerTypes.h"

#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

namespace pt::brandserver {

struct BrandServerOptions
{
    QString fixturesDir; // empty: the demo brand's fixtures
    QString mediaDir;    // empty: the bundled media folder
    bool defaultRoutes = true;
    // Prints a line for each media request on stdout, with its Range and If-Range: the demo
    // server's log, which shows where a download went on.
    bool printMediaRequests = false;
    // Added before every answer, media and scripted ones included: a network's round trip
    // beyond loopback.
    std::chrono::milliseconds replyDelay{0};
};

// The fake brand server: the REST API of the demo brand from fixtures, media files with range
// support, a log of every request, and per-route scripting for tests. It listens on 127.0.0.1
// only and serves from its own threads; a test starts it in-process and it stops when
// destroyed.
//
//     BrandServer server;
//     QVERIFY(server.start());
//     server.script("GET", "/auth/validate", {.status = 500});
//     ... client.getJson(server.url("/auth/validate")) ...
//     QCOMPARE(server.requests("/auth/validate").size(), 1);
class BrandServer
{
public:
    using Handler = std::function<ServerReply(const ServerRequest &)>;

    explicit BrandServer(BrandServerOptions options = {});
    ~BrandServer();
    BrandServer(const BrandServer &) = delete;
    BrandServer &operator=(const BrandServer &) = delete;

    // Binds 127.0.0.1 (port 0 picks a free one) and starts serving; false when binding fails.
    bool start(quint16 port = 0);
    void stop();
    quint16 port() const;
    // http://host:port followed by the path; "localhost" names the same server under another
    // host name.
    QUrl url(const QString &path, const QString &host = QStringLiteral("127.0.0.1")) const;

    // Routes match the method and the whole decoded path against a regular expression; its
    // groups arrive as ServerRequest::captures. The last route added that matches answers, so
    // a route added by a test overrides a default one.
    void addRoute(const QByteArray &method, const QString &pathPattern, Handler handler);

    // Scripts answer before the routes, for exactly this method and path, in the order added.
    void script(const QByteArray &method, const QString &path, ScriptedReply reply);
    // Forgets the scripts and opens their gates, so that no request stays held.
    void clearScripts();

    QList<ServerRequest> requests() const;
    QList<ServerRequest> requests(const QString &path) const;
    void clearRequests();

    // Replaces BrandServerOptions::replyDelay for the answers from now on.
    void setReplyDelay(std::chrono::milliseconds delay);

    // Controls for one media file (by its path below the media folder), or for all files when
    // the name is empty. A file's own controls win.
    void setMediaControls(const QString &fileName, const MediaControls &controls);

    Fixtures &fixtures();
    Members &members();
    // The folder "/media/..." serves files from.
    QString mediaDir() const;

    static QString defaultFixturesDir();
    static QString defaultMediaDir();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace pt::brandserver
