#include "Platform/Net/HttpClient.h"
#include "Support/TestSupport.h"
#include "tools/brand-server/BrandServer.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace pt;
using namespace pt::brandserver;
using namespace std::chrono_literals;

namespace {

// Waits for the promise and answers its outcome.
struct Outcome
{
    // Both stay empty when the promise did not settle in time, so a QVERIFY on either then fails
    // instead of reading a pending promise.
    std::optional<HttpResponse> response;
    std::optional<Error> error;
};

// Returns an empty Outcome when waitForSettled() gives up; otherwise copies the settled promise's
// value and error as they are.
Outcome await(const Promise<HttpResponse> &promise)
{
    if (!test::waitForSettled(promise))
        return {};
    return {promise.value(), promise.error()};
}

// Matches case-insensitively but returns the name spelled as it arrived, so comparing it with the
// sent name checks that the client kept its exact case and underscores; an empty array means no
// such header was recorded.
QByteArray exactHeaderName(const ServerRequest &request, const QByteArray &name)
{
    for (const auto &entry : request.headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.first;
    }
    return {};
}

} // namespace

class TestHttpClient : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The server stays up for the whole run; if it cannot start, QtTest skips the remaining tests.
    void initTestCase() { QVERIFY(m_server.start()); }
    void init()
    {
        m_server.clearRequests();
        m_server.clearScripts();
        // setDefaultTimeout() is static and slowServerTimesOut lowers it, so it is put back before
        // each test.
        HttpClient::setDefaultTimeout(10s);
    }

    void headersArriveWithTheirExactNames()
    {
        HttpClient client;
        // Upper-case names with underscores: the test fails if the client changes their spelling
        // in any way on the way out.
        const QList<std::pair<QByteArray, QByteArray>> headers{
            {"TOKEN", "demo-token-5f2b8c1e9a7d4b6f"},
            {"ACCEPT", "application/vnd.pulsetide-v1+json"},
            {"CONTENT_TYPE", "application/json"},
            {"CUSTOMER", "42"},
            {"MOBILE_BUILD", "17"},
            {"MOBILE_VERSION", "1.0.0"},
            {"MOBILE_LANGUAGE", "en_US"},
        };
        for (const auto &[name, value] : headers)
            client.setHeader(name, value);
        // getJson() settles with a response only for a 2xx JSON reply (see
        // successNeedsA2xxJsonReply), which is why json is dereferenced once response is set.
        const auto outcome = await(client.getJson(m_server.url(QStringLiteral("/auth/validate"))));
        QVERIFY(outcome.response);
        QCOMPARE(outcome.response->json->object().value(QStringLiteral("result")),
                 QJsonValue(true));

        const auto recorded = m_server.requests(QStringLiteral("/auth/validate"));
        QCOMPARE(recorded.size(), 1);
        for (const auto &[name, value] : headers) {
            QCOMPARE(exactHeaderName(recorded.first(), name), name);
            QCOMPARE(recorded.first().header(name), value);
        }
    }

    // Each value holds something with a meaning inside a URL query, so it only arrives intact if
    // the client percent-encodes it, non-ASCII text as UTF-8.
    void queryValuesArriveUnchanged_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plus") << QStringLiteral("a+b");
        QTest::newRow("offset time with plus") << QStringLiteral("2024-01-01T00:00:00+10:00");
        QTest::newRow("space") << QStringLiteral("a b");
        QTest::newRow("delimiters") << QStringLiteral("x&y=z#?/");
        QTest::newRow("percent") << QStringLiteral("100%");
        QTest::newRow("non-ascii") << QStringLiteral("Zürich ✓");
    }
    void queryValuesArriveUnchanged()
    {
        QFETCH(QString, value);
        HttpClient client;
        const QueryItems query{{QStringLiteral("offset_time"), value},
                               {QStringLiteral("limit"), QStringLiteral("20")}};
        await(client.send(HttpRequest::get(m_server.url(QStringLiteral("/echo")), query)));
        const auto recorded = m_server.requests(QStringLiteral("/echo"));
        QCOMPARE(recorded.size(), 1);
        QCOMPARE(recorded.first().param(QStringLiteral("offset_time")), value);
        QCOMPARE(recorded.first().param(QStringLiteral("limit")), QStringLiteral("20"));
        // Form decoding reads a literal '+' as a space, so a '+' in a value must travel as %2B and
        // a space must not be sent as '+'; the raw query therefore holds none.
        QVERIFY(!recorded.first().query.contains('+'));
    }

    void postSendsAJsonBody()
    {
        HttpClient client;
        const QJsonObject body{{QStringLiteral("email"), QStringLiteral("demo@pulsetide.test")},
                               {QStringLiteral("password"), QStringLiteral("pulsetide-demo")}};
        const auto outcome = await(client.postJson(m_server.url(QStringLiteral("/auth")), body));
        QVERIFY(outcome.response);
        const QJsonObject user =
            outcome.response->json->object().value(QStringLiteral("user")).toObject();
        QCOMPARE(user.value(QStringLiteral("id")).toInteger(), 1001);
        const auto recorded = m_server.requests(QStringLiteral("/auth"));
        // The recorded request must be a POST with Content-Type application/json and a body that
        // parses back to exactly the object sent.
        QCOMPARE(recorded.first().method, QByteArray("POST"));
        QCOMPARE(recorded.first().header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(recorded.first().jsonBody(), body);
    }

    void successNeedsA2xxJsonReply_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("errorCode"); // 0: success
        const QByteArray json(R"({"result":true})");
        QTest::newRow("200 json") << 200 << QByteArray("application/json") << json << 0;
        QTest::newRow("201 json") << 201 << QByteArray("application/json") << json << 0;
        QTest::newRow("json with charset")
            << 200 << QByteArray("application/json; charset=utf-8") << json << 0;
        QTest::newRow("text/json") << 200 << QByteArray("text/json") << json << 0;
        QTest::newRow("top-level list")
            << 200 << QByteArray("application/json") << QByteArray("[1]") << 0;
        // Unlike application/json and text/json, even with a charset parameter, these types are
        // refused, the vendor type ending in +json included.
        QTest::newRow("200 html") << 200 << QByteArray("text/html") << json
                                  << int(HttpError::UnacceptableContentType);
        QTest::newRow("vendor media type") << 200 << QByteArray("application/vnd.pulsetide-v1+json")
                                           << json << int(HttpError::UnacceptableContentType);
        QTest::newRow("500 json") << 500 << QByteArray("application/json") << json
                                  << int(HttpError::UnacceptableStatus);
        QTest::newRow("404 json") << 404 << QByteArray("application/json") << json
                                  << int(HttpError::UnacceptableStatus);
        // A 2xx JSON reply whose body does not parse, an empty one included, fails as InvalidJson
        // instead of succeeding without json.
        QTest::newRow("body not json")
            << 200 << QByteArray("application/json") << QByteArray("<html>oops</html>")
            << int(HttpError::InvalidJson);
        QTest::newRow("empty body")
            << 200 << QByteArray("application/json") << QByteArray() << int(HttpError::InvalidJson);
    }
    void successNeedsA2xxJsonReply()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, errorCode);
        const QString path = QStringLiteral("/scripted");
        // Scripted twice, once for each of the two requests this test makes.
        m_server.script("GET", path, {.status = status, .contentType = contentType, .body = body});
        m_server.script("GET", path, {.status = status, .contentType = contentType, .body = body});
        HttpClient client;

        // send() hands over every response that arrived, judged by isSuccess().
        const auto raw = await(client.send(HttpRequest::get(m_server.url(path))));
        QVERIFY(raw.response);
        QCOMPARE(raw.response->status, status);
        QCOMPARE(raw.response->body, body);
        QCOMPARE(raw.response->isSuccess(), errorCode == 0);

        // sendJson() turns anything but success into an error.
        const auto judged = await(client.getJson(m_server.url(path)));
        // errorCode 0 marks the rows where getJson() must succeed with a parsed body; every other
        // row must fail in the HttpError domain with exactly that code.
        if (errorCode == 0) {
            QVERIFY(judged.response);
            QVERIFY(judged.response->json.has_value());
        } else {
            QVERIFY(!judged.response);
            QVERIFY(judged.error);
            QCOMPARE(judged.error->domain, HttpError::domain);
            QCOMPARE(judged.error->code, errorCode);
        }
    }

    void slowServerTimesOut_data()
    {
        QTest::addColumn<bool>("perRequest");
        QTest::newRow("request time-out") << true;
        QTest::newRow("default time-out") << false;
    }
    void slowServerTimesOut()
    {
        QFETCH(bool, perRequest);
        // The one answer is held for 5 s, far beyond the 150 ms time-out, so the client has to
        // give up on its own.
        m_server.script("GET", QStringLiteral("/slow"), {.delay = 5s, .times = 1});
        HttpRequest request = HttpRequest::get(m_server.url(QStringLiteral("/slow")));
        // One row sets the time-out on the request, the other the static default; init() puts the
        // default back to 10 s for the next test.
        if (perRequest)
            request.timeout = 150ms;
        else
            HttpClient::setDefaultTimeout(150ms);
        const auto outcome = await(HttpClient().send(request));
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->code, int(HttpError::TimedOut));
    }

    void requestFromAWorkerSettlesOnMain()
    {
        // The test relies on sync() having finished the block before it reads startedOffMain and
        // promise.
        DispatchQueue worker(QStringLiteral("test.summary-sync"));
        std::optional<Promise<HttpResponse>> promise;
        bool startedOffMain = false;
        worker.sync([&] {
            startedOffMain = !Dispatch::isMainThread();
            promise = HttpClient().getJson(m_server.url(QStringLiteral("/customers/programs")));
        });
        QVERIFY(startedOffMain);
        bool handledOnMain = false;
        int programs = 0;
        // The continuation is attached from the main thread after the request started on the
        // worker; it is expected to run on the main thread.
        promise->then([&](const HttpResponse &response) {
            handledOnMain = Dispatch::isMainThread();
            programs = int(response.json->object()
                               .value(QStringLiteral("response"))
                               .toObject()
                               .value(QStringLiteral("programs"))
                               .toArray()
                               .size());
        });
        QVERIFY(test::waitForSettled(*promise));
        // The continuation may run on a later turn of the event loop than the settling, so the
        // flag is polled for up to a second.
        QTRY_VERIFY_WITH_TIMEOUT(handledOnMain, 1000);
        QCOMPARE(programs, 4); // the demo brand's programs
    }

    void redirectsKeepSensitiveHeadersOnlyOnTheSameOrigin_data()
    {
        QTest::addColumn<QString>("targetHost");
        QTest::addColumn<bool>("tokenKept");
        QTest::newRow("same host") << QStringLiteral("127.0.0.1") << true;
        // localhost reaches the same server but under another host name, so it counts as another
        // origin.
        QTest::newRow("other host name") << QStringLiteral("localhost") << false;
    }
    void redirectsKeepSensitiveHeadersOnlyOnTheSameOrigin()
    {
        QFETCH(QString, targetHost);
        QFETCH(bool, tokenKept);
        const QUrl target = m_server.url(QStringLiteral("/landing"), targetHost);
        m_server.script("GET", QStringLiteral("/hop"),
                        {.status = 302, .body = {}, .headers = {{"Location", target.toEncoded()}}});
        HttpClient client;
        // TOKEN is set on the client without being marked sensitive, yet the other-host row
        // expects it dropped; CUSTOMER must survive both rows.
        client.setHeader("TOKEN", "demo-token-5f2b8c1e9a7d4b6f");
        client.setHeader("CUSTOMER", "42");
        HttpRequest request = HttpRequest::get(m_server.url(QStringLiteral("/hop")));
        request.headers.set("X-SIGNATURE", "sig");
        // X-SIGNATURE becomes sensitive only by being listed on this request.
        request.sensitiveHeaders.append("X-SIGNATURE");
        const auto outcome = await(client.send(request));
        QVERIFY(outcome.response);
        QCOMPARE(outcome.response->url.host(), targetHost);

        const auto landed = m_server.requests(QStringLiteral("/landing"));
        QCOMPARE(landed.size(), 1);
        QCOMPARE(landed.first().hasHeader("TOKEN"), tokenKept);
        QCOMPARE(landed.first().hasHeader("X-SIGNATURE"), tokenKept);
        QCOMPARE(landed.first().header("CUSTOMER"), QByteArray("42")); // not sensitive
        // The first hop, on the original origin, must still carry the token.
        QCOMPARE(m_server.requests(QStringLiteral("/hop")).first().header("TOKEN"),
                 QByteArray("demo-token-5f2b8c1e9a7d4b6f"));
    }

    void seeOtherAfterPostContinuesAsGet()
    {
        // A 303 after a POST: the relative Location must be followed as a GET to /landing with no
        // body.
        m_server.script("POST", QStringLiteral("/submit"),
                        {.status = 303, .headers = {{"Location", "/landing"}}});
        const auto outcome = await(HttpClient().send(
            HttpRequest::post(m_server.url(QStringLiteral("/submit")), QJsonObject{{"a", 1}})));
        QVERIFY(outcome.response);
        const auto landed = m_server.requests(QStringLiteral("/landing"));
        QCOMPARE(landed.size(), 1);
        QCOMPARE(landed.first().method, QByteArray("GET"));
        QVERIFY(landed.first().body.isEmpty());
    }

    void transportFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("code");
        QTest::newRow("redirect loop")
            << QStringLiteral("loop") << int(HttpError::TooManyRedirects);
        QTest::newRow("connection cut")
            << QStringLiteral("cut") << int(HttpError::ConnectionClosed);
        QTest::newRow("nobody listening")
            << QStringLiteral("refused") << int(HttpError::ConnectionRefused);
        QTest::newRow("not http") << QStringLiteral("ftp") << int(HttpError::InvalidUrl);
        QTest::newRow("no host") << QStringLiteral("nohost") << int(HttpError::InvalidUrl);
    }
    void transportFailures()
    {
        QFETCH(QString, kind);
        QFETCH(int, code);
        // Every row must fail; the URL or the server's script is chosen per kind.
        QUrl url = m_server.url(QStringLiteral("/failing"));
        if (kind == QLatin1String("loop")) {
            // A redirect to itself never ends, so only the client's redirect limit can stop it.
            m_server.script("GET", QStringLiteral("/failing"),
                            {.status = 302, .headers = {{"Location", "/failing"}}});
        } else if (kind == QLatin1String("cut")) {
            m_server.script("GET", QStringLiteral("/failing"), {.cutConnection = true});
        } else if (kind == QLatin1String("refused")) {
            // This second server is destroyed at the end of the branch, before the request is
            // sent, and the row expects its port to refuse the connection.
            BrandServer stopped;
            QVERIFY(stopped.start());
            url = stopped.url(QStringLiteral("/failing"));
        } else if (kind == QLatin1String("ftp")) {
            // A scheme other than http(s), or a URL without a host, must fail as InvalidUrl.
            url = QUrl(QStringLiteral("ftp://127.0.0.1/file"));
        } else {
            url = QUrl(QStringLiteral("http:///path"));
        }
        const auto outcome = await(HttpClient().getJson(url));
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->domain, HttpError::domain);
        QCOMPARE(outcome.error->code, code);
    }

private:
    BrandServer m_server;
};

// Runs every slot in order under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
