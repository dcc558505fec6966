// The demo brand's server for running the app against: brand-server [--port N]
// [--fixtures DIR] [--media DIR] [--media-rate BYTES] [--classes N] [--print-media-requests].
// Port 0 picks a free port;
// the chosen one is printed as "listening on 127.0.0.1:PORT". A media rate sends media files no
// faster than that many bytes a second (downloads then take long enough to watch). --classes
// serves a generated catalogue of that many classes instead of the fixture's (a large catalogue
// to try the discover grid with). --delay METHOD:PATH:MS answers a route late and --fail
// METHOD:PATH:STATUS answers it with that status (both repeatable), to try what a member meets
// on a slow or failing server. --print-media-requests prints each media request with its
// Range and If-Range (where a download went on). Stops on SIGINT or SIGTERM.
#include "tools/brand-server/BrandServer.h"
#include "tools/brand-server/EssentialsCatalogue.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <pthread.h>

using pt::brandserver::BrandServer;
using pt::brandserver::BrandServerOptions;
using pt::brandserver::ScriptedReply;

namespace {

// "METHOD:PATH:NUMBER" as a script for every request to that route; false when malformed.
bool addRouteScript(BrandServer &server, const QString &spec, bool isDelay)
{
    const qsizetype first = spec.indexOf(QLatin1Char(':'));
    const qsizetype last = spec.lastIndexOf(QLatin1Char(':'));
    if (first <= 0 || last <= first + 1)
        return false;
    bool ok = false;
    const int number = spec.mid(last + 1).toInt(&ok);
    if (!ok || number < 0)
        return false;
    ScriptedReply reply;
    if (isDelay) {
        reply.delay = std::chrono::milliseconds(number);
    } else {
        reply.status = number;
        reply.body = "{}";
    }
    server.script(spec.left(first).toUpper().toLatin1(), spec.mid(first + 1, last - first - 1),
                  reply);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Blocked before any thread starts, so that every thread inherits the mask and the
    // signals wait for sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Fake brand server on 127.0.0.1"));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on (0: any free port)."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption fixturesOption(QStringLiteral("fixtures"),
                                            QStringLiteral("Folder of JSON fixtures."),
                                            QStringLiteral("DIR"));
    const QCommandLineOption mediaOption(QStringLiteral("media"),
                                         QStringLiteral("Folder served under /media/."),
                                         QStringLiteral("DIR"));
    const QCommandLineOption mediaRateOption(
        QStringLiteral("media-rate"),
        QStringLiteral("Bytes per second media files are sent at (0: full speed)."),
        QStringLiteral("BYTES"), QStringLiteral("0"));
    const QCommandLineOption classesOption(
        QStringLiteral("classes"),
        QStringLiteral("Serve a generated catalogue of N classes (0: the fixture's)."),
        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption delayOption(
        QStringLiteral("delay"), QStringLiteral("Answer a route that many milliseconds late."),
        QStringLiteral("METHOD:PATH:MS"));
    const QCommandLineOption failOption(QStringLiteral("fail"),
                                        QStringLiteral("Answer a route with that status."),
                                        QStringLiteral("METHOD:PATH:STATUS"));
    const QCommandLineOption printMediaOption(
        QStringLiteral("print-media-requests"),
        QStringLiteral("Print each media request with its Range and If-Range."));
    parser.addOptions({portOption, fixturesOption, mediaOption, mediaRateOption, classesOption,
                       delayOption, failOption, printMediaOption});
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "brand-server: invalid port\n");
        return 2;
    }

    bool rateOk = false;
    const qint64 mediaRate = parser.value(mediaRateOption).toLongLong(&rateOk);
    if (!rateOk || mediaRate < 0) {
        std::fprintf(stderr, "brand-server: invalid media rate\n");
        return 2;
    }

    bool classesOk = false;
    const int classes = parser.value(classesOption).toInt(&classesOk);
    if (!classesOk || classes < 0) {
        std::fprintf(stderr, "brand-server: invalid class count\n");
        return 2;
    }

    BrandServer server(BrandServerOptions{.fixturesDir = parser.value(fixturesOption),
                                          .mediaDir = parser.value(mediaOption),
                                          .printMediaRequests = parser.isSet(printMediaOption)});
    if (classes > 0)
        server.fixtures().set(QStringLiteral("essentials"),
                              pt::brandserver::EssentialsCatalogue::generate(classes));
    if (mediaRate > 0)
        server.setMediaControls(QString(),
                                pt::brandserver::MediaControls{.bytesPerSecond = mediaRate});
    for (const auto &[option, isDelay] :
         {std::pair{&delayOption, true}, std::pair{&failOption, false}}) {
        for (const QString &spec : parser.values(*option)) {
            if (!addRouteScript(server, spec, isDelay)) {
                std::fprintf(stderr, "brand-server: invalid route script %s\n", qPrintable(spec));
                return 2;
            }
        }
    }
    if (!server.start(quint16(port))) {
        std::fprintf(stderr, "brand-server: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    std::printf("listening on 127.0.0.1:%u\n", unsigned(server.port()));
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
    return 0;
}
