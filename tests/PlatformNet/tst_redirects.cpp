/*
 * Checks which redirects HttpClient follows and what a followed one carries, using two listeners:
 * the scripted plain-HTTP BrandServer and a small TLS server that answers "/hop" with a
 * configurable redirect. initTestCase() adds a freshly made self-signed certificate as a trusted
 * CA in the default SSL configuration, so the client verifies the TLS listener as usual. Each row
 * of redirects() picks the first server, method, status and Location target, then checks the first
 * hop's body, what reached "/landing" on either server, and whether the promise succeeded or
 * failed as UnsafeRedirect.
 */
#include "Platform/Net/HttpClient.h"
#include "Support/TestSupport.h"
#include "TestCertificate.h"
#include "tools/brand-server/BrandServer.h"

#include <QJsonObject>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>

using namespace pt;
using namespace pt::brandserver;
using namespace std::chrono_literals;

namespace {

// An HTTPS listener on 127.0.0.1: "/hop" answers with the redirect it is given, any other
// path with a JSON success. Every request that arrives is recorded.
class TlsServer : public QObject
{
public:
    // Keeps only the request line's method and path and exactly Content-Length bytes of body;
    // headers are dropped.
    struct Received
    {
        QByteArray method;
        QByteArray path;
        QByteArray body;
    };

    bool start(const test::TestCertificate &identity)
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(identity.certificate);
        configuration.setPrivateKey(identity.key);
        m_server.setSslConfiguration(configuration);
        // Drains all pending connections each time, since one emission may stand for several
        // queued ones.
        connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
        return m_server.listen(QHostAddress::LocalHost);
    }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    // Applies to every later "/hop" request until called again; the status is sent with a fixed
    // reason phrase.
    void redirect(int status, const QUrl &location)
    {
        m_status = status;
        m_location = location;
    }
    QList<Received> received;

private:
    void serve(QTcpSocket *socket)
    {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Per-connection buffer shared with the lambda, since readyRead may deliver the request in
        // pieces.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            // Nothing is parsed until the blank line ending the headers has arrived.
            const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            // Splitting on '\n' leaves a trailing '\r' on each line, hence the trimmed() calls
            // below.
            const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
            qsizetype length = 0;
            for (const QByteArray &line : lines) {
                // "content-length:" is 15 characters, so mid(15) is the value; without the header
                // the body length stays 0.
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            // Waits for the whole body: headers ending at offset 100 with Content-Length 20 need
            // 100 + 4 + 20 = 124 bytes buffered.
            if (buffer->size() < headerEnd + 4 + length)
                return;
            const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
            const Received request{requestLine.value(0), requestLine.value(1),
                                   buffer->mid(headerEnd + 4, length)};
            received << request;
            const QByteArray body = request.path == "/hop" ? QByteArray() : R"({"result":true})";
            // "/hop" answers with the configured status and Location and an empty body; any other
            // path gets 200 with a JSON body.
            QByteArray answer =
                request.path == "/hop"
                    ? "HTTP/1.1 " + QByteArray::number(m_status) +
                          " Redirect\r\nLocation: " + m_location.toEncoded()
                    : QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json");
            // Content-Length matches the body and the connection closes after one answer, so every
            // request uses a connection of its own.
            answer +=
                "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size()) +
                "\r\n\r\n" + body;
            socket->write(answer);
            socket->disconnectFromHost();
        });
    }
    QSslServer m_server;
    // Status used until redirect() is first called.
    int m_status = 307;
    QUrl m_location;
};

} // namespace

// Redirects the client follows itself: whoever can answer with one must not receive what
// a request carries.
class TestRedirects : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Without a TLS backend the HTTPS rows cannot run, so the whole case stops here.
        QVERIFY(QSslSocket::supportsSsl());
        const auto identity = test::TestCertificate::make();
        QVERIFY(!identity.certificate.isNull());
        QVERIFY(!identity.key.isNull());
        // The client trusts the test certificate as it would a real one; nothing is ignored.
        QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        trusting.addCaCertificate(identity.certificate);
        // Process-wide: every SSL socket created afterwards, the client's included, starts from
        // this configuration.
        QSslConfiguration::setDefaultConfiguration(trusting);
        QVERIFY(m_server.start());
        QVERIFY(m_tls.start(identity));
    }
    void init()
    {
        m_server.clearRequests();
        m_server.clearScripts();
        m_tls.received.clear();
        HttpClient::setDefaultTimeout(10s);
    }

    void redirects_data()
    {
        QTest::addColumn<bool>("fromTls"); // the request goes to the HTTPS listener first
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("target"); // "other host", "same origin", "plain http"
        QTest::addColumn<bool>("followed");

        // Every cross-host redirect of a POST is refused, 303 too, although 303 would turn it into
        // a bodiless GET.
        QTest::newRow("POST, 307 to another host")
            << false << "POST" << 307 << "other host" << false;
        QTest::newRow("POST, 308 to another host")
            << false << "POST" << 308 << "other host" << false;
        QTest::newRow("POST, 303 to another host")
            << false << "POST" << 303 << "other host" << false;
        QTest::newRow("POST, 307 on its origin") << false << "POST" << 307 << "same origin" << true;
        // A GET may follow a 302 to another host over plain HTTP.
        QTest::newRow("GET, 302 to another host") << false << "GET" << 302 << "other host" << true;
        // Leaving HTTPS for HTTP is refused for every method and status in the table, a GET with
        // 302 included.
        QTest::newRow("POST, 307 from https to http")
            << true << "POST" << 307 << "plain http" << false;
        QTest::newRow("POST, 308 from https to http")
            << true << "POST" << 308 << "plain http" << false;
        QTest::newRow("GET, 302 from https to http")
            << true << "GET" << 302 << "plain http" << false;
        QTest::newRow("POST, 307 on its https origin")
            << true << "POST" << 307 << "same origin" << true;
    }
    void redirects()
    {
        QFETCH(bool, fromTls);
        QFETCH(QString, method);
        QFETCH(int, status);
        QFETCH(QString, target);
        QFETCH(bool, followed);

        const bool post = method == QLatin1String("POST");
        QUrl start, location;
        if (fromTls) {
            start = m_tls.url(QStringLiteral("/hop"));
            // From the TLS listener only "same origin" stays on it; the other targets point at the
            // plain-HTTP server, a downgrade.
            location = target == QLatin1String("same origin")
                           ? m_tls.url(QStringLiteral("/landing"))
                           : m_server.url(QStringLiteral("/landing"));
            m_tls.redirect(status, location);
        } else {
            start = m_server.url(QStringLiteral("/hop"));
            location =
                m_server.url(QStringLiteral("/landing"), target == QLatin1String("other host")
                                                             ? QStringLiteral("localhost")
                                                             : QStringLiteral("127.0.0.1"));
            m_server.script(method.toLatin1(), QStringLiteral("/hop"),
                            {.status = status, .headers = {{"Location", location.toEncoded()}}});
        }
        const QJsonObject credentials{{"email", "demo@pulsetide.test"},
                                      {"password", "pulsetide-demo"}};
        const HttpRequest request =
            post ? HttpRequest::post(start, credentials) : HttpRequest::get(start);

        const auto promise = HttpClient().send(request);
        QVERIFY(test::waitForSettled(promise));

        // The first hop arrived (over TLS where asked), with its body.
        const QByteArray firstBody = fromTls
                                         ? m_tls.received.value(0).body
                                         : m_server.requests(QStringLiteral("/hop")).value(0).body;
        QCOMPARE(firstBody.contains("pulsetide-demo"), post);

        // Gathered from both listeners, since a followed redirect may land on either.
        QList<QByteArray> landedBodies;
        for (const ServerRequest &landed : m_server.requests(QStringLiteral("/landing")))
            landedBodies << landed.body;
        for (const TlsServer::Received &landed : std::as_const(m_tls.received)) {
            if (landed.path == "/landing")
                landedBodies << landed.body;
        }
        if (followed) {
            QVERIFY(promise.value());
            QCOMPARE(landedBodies.size(), 1);
            // A followed POST (307 on its own origin) repeats its body; a GET carries none.
            QCOMPARE(landedBodies.first().contains("pulsetide-demo"), post);
        } else {
            QVERIFY(promise.error());
            QCOMPARE(promise.error()->domain, HttpError::domain);
            QCOMPARE(promise.error()->code, int(HttpError::UnsafeRedirect));
            // A refused redirect must not reach its target at all, so neither server saw
            // "/landing".
            QCOMPARE(landedBodies.size(), 0);
        }
    }

private:
    BrandServer m_server;
    TlsServer m_tls;
};

QTEST_GUILESS_MAIN(TestRedirects)
#include "tst_redirects.moc"
