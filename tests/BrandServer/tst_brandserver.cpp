/*
 * Drives the BrandServer test tool over HTTP with a cpp-httplib client. initTestCase starts one
 * shared server on a temporary folder whose media subfolder holds a 5000-byte pattern track, with
 * another file placed beside that subfolder. init then clears scripted replies, recorded requests
 * and media controls before every test so no setup leaks between tests. Cases cover the JSON
 * envelopes of the account, membership and program routes, brotli and gzip encoding, a one-time
 * password reset, request recording, scripted and added routes, byte ranges and ETags, media
 * throttling, cuts and errors, and paths that try to leave the media folder. Tests that change
 * server members or routes start a BrandServer of their own.
 */
#include "Support/TestSupport.h"
#include "tools/brand-server/BrandServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <httplib.h>

using namespace pt::brandserver;
using namespace std::chrono_literals;

namespace {

// The token the demo account receives on sign-in; tests send it in the TOKEN header.
const std::string kDemoToken = "demo-token-5f2b8c1e9a7d4b6f";

// A file whose every byte tells its own offset, so a slice shows where it came from.
QByteArray patternBytes(int size)
{
    // Byte i is (7*i + i/256) & 0xff, for example i=1 gives 7 and i=300 gives 53. The i/256 term
    // shifts each 256-byte block, so the blocks differ from one another.
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 256) & 0xff);
    return bytes;
}

// A failed request, or a body that is not a JSON object, yields an empty object, so later lookups
// give undefined values and the comparisons fail rather than dereferencing nothing.
QJsonObject jsonOf(const httplib::Result &result)
{
    return result ? QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object()
                  : QJsonObject();
}

} // namespace

class TestBrandServer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        // The media folder must exist before the server is pointed at it.
        QVERIFY(QDir(m_root.path()).mkpath(QStringLiteral("media")));
        writeMedia(QStringLiteral("track.mp3"), m_track);
        // Written beside the media folder, not in it, so mediaStaysInsideItsFolder can look for
        // its text in replies.
        QFile secret(m_root.filePath(QStringLiteral("secret.txt")));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("not for clients");
        secret.close();
        m_server = std::make_unique<BrandServer>(
            BrandServerOptions{{}, m_root.filePath(QStringLiteral("media"))});
        // Started once for all tests; client() needs its port.
        QVERIFY(m_server->start());
    }
    void init()
    {
        m_server->clearScripts();
        m_server->clearRequests();
        // An empty name sets the controls for every file without its own, as mediaControls relies
        // on; both levels are reset here.
        m_server->setMediaControls({}, {});
        m_server->setMediaControls(QStringLiteral("track.mp3"), {});
    }

    void accountCalls_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("payloadKey");
        const QByteArray demo(R"({"email":"demo@pulsetide.test","password":"pulsetide-demo"})");
        // A good sign-in returns result true and a "user" object.
        QTest::newRow("sign in") << "POST"
                                 << "/auth" << false << demo << true << "user";
        QTest::newRow("sign in, e-mail in capitals")
            << "POST"
            << "/auth" << false
            << QByteArray(R"({"email":"DEMO@pulsetide.test","password":"pulsetide-demo"})") << true
            << "user";
        QTest::newRow("wrong password")
            << "POST"
            << "/auth" << false
            << QByteArray(R"({"email":"demo@pulsetide.test","password":"nope"})") << false << "";
        QTest::newRow("validate") << "GET"
                                  << "/auth/validate" << true << QByteArray() << true << "";
        QTest::newRow("validate without token")
            << "GET"
            << "/auth/validate" << false << QByteArray() << false << "";
        QTest::newRow("profile") << "GET"
                                 << "/users/1001/profile" << true << QByteArray() << true << "user";
        // Another customer's profile is refused with result false, even with a valid token.
        QTest::newRow("someone else's profile")
            << "GET"
            << "/users/1002/profile" << true << QByteArray() << false << "";
        QTest::newRow("membership")
            << "GET"
            << "/subscriptions/detail" << true << QByteArray() << true << "subscription";
        QTest::newRow("membership without token")
            << "GET"
            << "/subscriptions/detail" << false << QByteArray() << false << "";
        QTest::newRow("programs") << "GET"
                                  << "/customers/programs" << false << QByteArray() << true
                                  << "response";
        QTest::newRow("reset request")
            << "POST"
            << "/auth/password/reset" << false
            << QByteArray(R"({"email":"someone@else.test","app_scheme":"demo-debug"})") << true
            << "";
        QTest::newRow("reset request without e-mail")
            << "POST"
            << "/auth/password/reset" << false << QByteArray(R"({"app_scheme":"demo-debug"})")
            << false << "";
        QTest::newRow("password with unknown reset token")
            << "POST"
            << "/auth/not-a-token/password" << false << QByteArray(R"({"password":"new-password"})")
            << false << "";
    }
    void accountCalls()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(bool, withToken);
        QFETCH(QByteArray, body);
        QFETCH(bool, result);
        QFETCH(QString, payloadKey);
        httplib::Headers headers;
        // Rows without a token test that the protected routes refuse in the envelope.
        if (withToken)
            headers.emplace("TOKEN", kDemoToken);
        const auto reply = method == QLatin1String("GET")
                               ? client().Get(path.toStdString(), headers)
                               : client().Post(path.toStdString(), headers, body.toStdString(),
                                               "application/json");
        QVERIFY(reply);
        // Every row answers HTTP 200, refusals included; success or failure is carried by the
        // "result" field.
        QCOMPARE(reply->status, 200);
        QCOMPARE(reply->get_header_value("Content-Type"), std::string("application/json"));
        const QJsonObject envelope = jsonOf(reply);
        QCOMPARE(envelope.value(QStringLiteral("result")), QJsonValue(result));
        // An empty payloadKey means only "result" is checked.
        if (!payloadKey.isEmpty())
            QVERIFY(envelope.value(payloadKey).isObject());
    }

    void demoBrandContent()
    {
        const QJsonObject user =
            jsonOf(client().Post("/auth",
                                 R"({"email":"demo@pulsetide.test","password":"pulsetide-demo"})",
                                 "application/json"))
                .value(QStringLiteral("user"))
                .toObject();
        // Signing in returns the same token the other tests send in their TOKEN header.
        QCOMPARE(user.value(QStringLiteral("token")).toString().toStdString(), kDemoToken);
        QCOMPARE(user.value(QStringLiteral("customer_id")).toInteger(), 42);
        // Fixture URLs name the server's own port.
        QCOMPARE(user.value(QStringLiteral("photo")).toString(),
                 m_server->url(QStringLiteral("/media/profile.png")).toString());

        const QJsonObject subscription =
            jsonOf(client().Get("/subscriptions/detail", {{"TOKEN", kDemoToken}}))
                .value(QStringLiteral("subscription"))
                .toObject();
        QCOMPARE(subscription.value(QStringLiteral("status")).toString(), QStringLiteral("ACTIVE"));

        const QJsonArray programs = jsonOf(client().Get("/customers/programs"))
                                        .value(QStringLiteral("response"))
                                        .toObject()
                                        .value(QStringLiteral("programs"))
                                        .toArray();
        // One program per exercise layout, so that every routine page template is shown.
        QStringList templateKeys;
        for (const QJsonValue &program : programs) {
            QCOMPARE(program[QStringLiteral("master_template")].toString(),
                     QStringLiteral("ESSENTIALS"));
            templateKeys.append(program[QStringLiteral("template_key")].toString());
        }
        // QStringList comparison is ordered, so the programs must arrive in this template order.
        QCOMPARE(templateKeys,
                 (QStringList{"TEMPLATE_A", "TEMPLATE_B", "TEMPLATE_C", "TEMPLATE_D"}));
    }

    // A JSON answer is compressed with brotli only for a client that accepts it, and reads back
    // as the same document; gzip stays the library's.
    void answersInTheEncodingTheClientAccepts_data()
    {
        QTest::addColumn<QByteArray>("accepted");
        QTest::addColumn<QByteArray>("encoding");
        QTest::newRow("brotli") << QByteArray("br") << QByteArray("br");
        QTest::newRow("brotli among others") << QByteArray("gzip, deflate, BR") << QByteArray("br");
        QTest::newRow("brotli with a weight") << QByteArray("br;q=0.5, gzip;q=0.1")
                                              << QByteArray("br");
        // The library alone would answer these two in brotli.
        QTest::newRow("brotli refused by its weight") << QByteArray("br;q=0, gzip")
                                                      << QByteArray();
        // Only a whole token "br" counts, not a substring of another name.
        QTest::newRow("a name that only contains br") << QByteArray("xbrx") << QByteArray();
        QTest::newRow("gzip only") << QByteArray("gzip") << QByteArray("gzip");
        QTest::newRow("identity") << QByteArray("identity") << QByteArray();
    }
    void answersInTheEncodingTheClientAccepts()
    {
        QFETCH(QByteArray, accepted);
        QFETCH(QByteArray, encoding);
        // An identity request gives the reference body, which must come back with no
        // Content-Encoding.
        const auto plain = client().Get("/customers/programs", {{"Accept-Encoding", "identity"}});
        QVERIFY(plain && plain->status == 200);
        QVERIFY(!plain->has_header("Content-Encoding"));

        const auto reply = client().Get("/customers/programs",
                                        {{"Accept-Encoding", accepted.toStdString()}});
        QVERIFY(reply);
        QCOMPARE(reply->status, 200);
        // An empty expected encoding means the header must be absent; get_header_value returns an
        // empty string then.
        QCOMPARE(QByteArray::fromStdString(reply->get_header_value("Content-Encoding")), encoding);
        QCOMPARE(reply->get_header_value("Content-Type"), std::string("application/json"));
        // The client undoes the encoding: what is left is the very same document.
        QCOMPARE(reply->body, plain->body);
        QVERIFY(!jsonOf(reply).isEmpty());
    }

    void passwordResetTokenWorksOnce()
    {
        BrandServer server; // its own members: the reset changes the password
        QVERIFY(server.start());
        httplib::Client http("127.0.0.1", server.port());
        const auto update = jsonOf(http.Post("/auth/demo-reset-token/password",
                                             R"({"password":"brand-new"})", "application/json"));
        QCOMPARE(update.value(QStringLiteral("result")), QJsonValue(true));
        const QJsonObject changed = update.value(QStringLiteral("update")).toObject();
        QCOMPARE(changed.value(QStringLiteral("email")).toString(),
                 QStringLiteral("demo@pulsetide.test"));
        QCOMPARE(changed.value(QStringLiteral("token")).toString().toStdString(), kDemoToken);

        // Signs in as the demo account with the given password and returns only the envelope's
        // result.
        const auto signIn = [&http](const char *password) {
            const QJsonObject body{{QStringLiteral("email"), QStringLiteral("demo@pulsetide.test")},
                                   {QStringLiteral("password"), QLatin1String(password)}};
            return jsonOf(http.Post("/auth", QJsonDocument(body).toJson().toStdString(),
                                    "application/json"))
                .value(QStringLiteral("result"))
                .toBool();
        };
        QVERIFY(signIn("brand-new"));
        // The old password no longer works once the reset has been applied.
        QVERIFY(!signIn("pulsetide-demo"));
        const auto again = jsonOf(http.Post("/auth/demo-reset-token/password",
                                            R"({"password":"third"})", "application/json"));
        // The same reset token used a second time is refused.
        QCOMPARE(again.value(QStringLiteral("result")), QJsonValue(false));
    }

    void requestsAreRecorded()
    {
        // The query keeps "%2B" raw, so the recording can be checked both raw and decoded.
        client().Post("/auth?source=app&x=a%2Bb", {{"TOKEN", "t-1"}, {"CUSTOMER", "42"}},
                      R"({"email":"e"})", "application/json");
        const auto recorded = m_server->requests(QStringLiteral("/auth"));
        QCOMPARE(recorded.size(), 1);
        const ServerRequest &request = recorded.first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.query, QByteArray("source=app&x=a%2Bb"));
        // param() decodes the query value, so "%2B" reads back as "+".
        QCOMPARE(request.param(QStringLiteral("x")), QStringLiteral("a+b"));
        QCOMPARE(request.header("TOKEN"), QByteArray("t-1"));
        // Header lookup ignores case: the request sent "CUSTOMER".
        QCOMPARE(request.header("customer"), QByteArray("42"));
        QCOMPARE(request.body, QByteArray(R"({"email":"e"})"));
        // init cleared the recording, so this request is the only one.
        QCOMPARE(m_server->requests().size(), 1);
    }

    void scriptsAnswerTheirCountThenTheRouteReturns()
    {
        // The script answers the next two GETs, then the real route takes over.
        m_server->script("GET", QStringLiteral("/auth/validate"),
                         {.status = 503, .body = "{\"busy\":true}", .times = 2});
        // Scripts are matched by method as well as path, so this POST script must not affect the
        // GETs below.
        m_server->script("POST", QStringLiteral("/auth/validate"), {.status = 418}); // other method
        QCOMPARE(client().Get("/auth/validate")->status, 503);
        QCOMPARE(client().Get("/auth/validate")->status, 503);
        // The third GET reaches the real route, which needs the token.
        const auto routed = client().Get("/auth/validate", {{"TOKEN", kDemoToken}});
        QCOMPARE(routed->status, 200);
        QCOMPARE(jsonOf(routed).value(QStringLiteral("result")), QJsonValue(true));
    }

    void scriptedDelayStillRunsTheRoute()
    {
        // A delay with no status still lets the real route answer.
        m_server->script("GET", QStringLiteral("/customers/programs"), {.delay = 20ms, .times = 1});
        const auto reply = client().Get("/customers/programs");
        QVERIFY(reply);
        QCOMPARE(jsonOf(reply).value(QStringLiteral("result")), QJsonValue(true));
    }

    void scriptedCutClosesTheConnection()
    {
        m_server->script("GET", QStringLiteral("/customers/programs"),
                         {.cutConnection = true, .times = 1});
        const auto reply = client().Get("/customers/programs");
        // Either the request fails, or it ends with less than the full body.
        QVERIFY(!reply || reply->body.size() < 1024);
        // times = 1, so the next request is answered in full.
        QVERIFY(client().Get("/customers/programs")); // one time only
    }

    void extraRoutesCanBeAdded()
    {
        // A separate server, because routes and fixtures are added before start.
        BrandServer server;
        server.fixtures().set(QStringLiteral("classes"),
                              QJsonObject{{"classes", QJsonArray{1, 2}}});
        // The path is a regular expression; captures.value(0) is its first group, "77" below.
        server.addRoute("GET", QStringLiteral("/essentials/classes/(\\d+)"),
                        [&server](const ServerRequest &request) {
                            return ServerReply::success(
                                QStringLiteral("response"),
                                QJsonObject{{"id", request.captures.value(0).toInt()},
                                            {"count", server.fixtures()
                                                          .value(QStringLiteral("classes"))
                                                          .toObject()
                                                          .value(QStringLiteral("classes"))
                                                          .toArray()
                                                          .size()}});
                        });
        // Routes must be in place before start.
        QVERIFY(server.start());
        httplib::Client http("127.0.0.1", server.port());
        const auto response =
            jsonOf(http.Get("/essentials/classes/77")).value(QStringLiteral("response")).toObject();
        QCOMPARE(response.value(QStringLiteral("id")).toInt(), 77);
        QCOMPARE(response.value(QStringLiteral("count")).toInt(), 2);
        // "abc" does not match \d+, so no route applies and the server answers 404.
        QCOMPARE(http.Get("/essentials/classes/abc")->status, 404);
    }

    void mediaRanges_data()
    {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<QByteArray>("ifRange"); // "etag" stands for the file's current tag
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("length");
        // No Range header gives the whole 5000-byte track.
        QTest::newRow("whole file") << QByteArray() << QByteArray() << 200 << 0 << 5000;
        QTest::newRow("first ten") << QByteArray("bytes=0-9") << QByteArray() << 206 << 0 << 10;
        QTest::newRow("from offset")
            << QByteArray("bytes=4000-") << QByteArray() << 206 << 4000 << 1000;
        // A suffix range of 100 bytes starts at 5000-100 = 4900.
        QTest::newRow("suffix") << QByteArray("bytes=-100") << QByteArray() << 206 << 4900 << 100;
        // The end is clipped to the file: 4990..4999, 10 bytes.
        QTest::newRow("end past the file")
            << QByteArray("bytes=4990-9999") << QByteArray() << 206 << 4990 << 10;
        // A start at the file length cannot be satisfied, so the answer is 416.
        QTest::newRow("start past the file")
            << QByteArray("bytes=5000-") << QByteArray() << 416 << 0 << 0;
        QTest::newRow("If-Range matches")
            << QByteArray("bytes=100-199") << QByteArray("etag") << 206 << 100 << 100;
        // A validator that no longer matches the file turns the range request into a full 200
        // answer.
        QTest::newRow("If-Range stale")
            << QByteArray("bytes=100-199") << QByteArray("\"old\"") << 200 << 0 << 5000;
        // Several ranges are not served as parts; the whole file comes back with 200.
        QTest::newRow("several ranges")
            << QByteArray("bytes=0-1,5-6") << QByteArray() << 200 << 0 << 5000;
    }
    void mediaRanges()
    {
        QFETCH(QByteArray, range);
        QFETCH(QByteArray, ifRange);
        QFETCH(int, status);
        QFETCH(int, first);
        QFETCH(int, length);
        // HEAD provides the current ETag for the "etag" rows and must carry headers without a
        // body.
        const auto head = client().Head("/media/track.mp3");
        QVERIFY(head);
        const std::string etag = head->get_header_value("ETag");
        // The tag must be a quoted string longer than the quotes alone.
        QVERIFY(etag.size() > 2 && etag.front() == '"');
        QCOMPARE(head->get_header_value("Accept-Ranges"), std::string("bytes"));
        QCOMPARE(head->get_header_value("Content-Length"), std::string("5000"));
        QVERIFY(head->body.empty());

        httplib::Headers headers;
        if (!range.isEmpty())
            headers.emplace("Range", range.toStdString());
        if (!ifRange.isEmpty())
            headers.emplace("If-Range", ifRange == "etag" ? etag : ifRange.toStdString());
        const auto reply = client().Get("/media/track.mp3", headers);
        QVERIFY(reply);
        QCOMPARE(reply->status, status);
        // Every answer, 416 included, carries the file's current tag.
        QCOMPARE(reply->get_header_value("ETag"), etag);
        if (status == 416) {
            QCOMPARE(reply->get_header_value("Content-Range"), std::string("bytes */5000"));
            return;
        }
        QCOMPARE(QByteArray::fromStdString(reply->body), m_track.mid(first, length));
        QCOMPARE(reply->get_header_value("Content-Length"), std::to_string(length));
        if (status == 206)
            QCOMPARE(reply->get_header_value("Content-Range"),
                     "bytes " + std::to_string(first) + "-" + std::to_string(first + length - 1) +
                         "/5000");
    }

    void etagFollowsTheContent()
    {
        const QByteArray original = patternBytes(300);
        writeMedia(QStringLiteral("changing.mp3"), original);
        const std::string first = client().Head("/media/changing.mp3")->get_header_value("ETag");
        QCOMPARE(client().Head("/media/changing.mp3")->get_header_value("ETag"), first);
        QByteArray changed = original;
        // Same size and probably the same modification time, so the tag must depend on the content
        // itself.
        changed[0] = char(changed.at(0) ^ 0xff); // same size, likely the same time stamp
        writeMedia(QStringLiteral("changing.mp3"), changed);
        QVERIFY(client().Head("/media/changing.mp3")->get_header_value("ETag") != first);
        // A resumed download with the old validator gets the whole new file.
        const auto reply =
            client().Get("/media/changing.mp3", {{"Range", "bytes=100-"}, {"If-Range", first}});
        QCOMPARE(reply->status, 200);
        QCOMPARE(QByteArray::fromStdString(reply->body), changed);
    }

    void mediaControls()
    {
        // A cut after N bytes delivers exactly those bytes, then the connection ends.
        m_server->setMediaControls(QStringLiteral("track.mp3"), {.cutAfterBytes = 1234});
        std::string received;
        // The content receiver collects the bytes even though the request as a whole fails.
        const auto cut = client().Get("/media/track.mp3", [&](const char *data, size_t size) {
            received.append(data, size);
            return true;
        });
        // The result is false because the connection ended before the full body arrived.
        QVERIFY(!cut);
        QCOMPARE(QByteArray::fromStdString(received), m_track.left(1234));

        // Throttled: the same bytes, delivered in many small writes.
        m_server->setMediaControls(QStringLiteral("track.mp3"), {.bytesPerSecond = 40000});
        received.clear();
        int pieces = 0;
        const auto slow = client().Get("/media/track.mp3", [&](const char *data, size_t size) {
            received.append(data, size);
            ++pieces;
            return true;
        });
        QVERIFY(slow);
        QCOMPARE(QByteArray::fromStdString(received), m_track);
        // Counts receiver calls: throttling must deliver the body in at least two writes.
        QVERIFY2(pieces >= 2, qPrintable(QString::number(pieces)));

        // An error status instead of the file.
        m_server->setMediaControls({}, {.errorStatus = 503});
        m_server->setMediaControls(QStringLiteral("track.mp3"), {});
        // track.mp3's own empty controls take precedence over the default 503.
        QCOMPARE(client().Get("/media/track.mp3")->status, 200); // its own controls win
        writeMedia(QStringLiteral("other.mp3"), "abc");
        // other.mp3 has no controls of its own, so the default error applies.
        QCOMPARE(client().Get("/media/other.mp3")->status, 503);
        // Clears the default again so the last section starts from plain controls.
        m_server->setMediaControls({}, {});

        // Without range support, and without a length.
        m_server->setMediaControls(QStringLiteral("track.mp3"),
                                   {.ignoreRange = true, .omitContentLength = true});
        const auto plain = client().Get("/media/track.mp3", {{"Range", "bytes=0-9"}});
        QCOMPARE(plain->status, 200);
        QVERIFY(!plain->has_header("Accept-Ranges"));
        QVERIFY(!plain->has_header("Content-Length"));
        QCOMPARE(QByteArray::fromStdString(plain->body), m_track);
    }

    void mediaStaysInsideItsFolder_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("dot-dot") << QByteArray("/media/../secret.txt");
        QTest::newRow("encoded dot-dot") << QByteArray("/media/..%2fsecret.txt");
        QTest::newRow("double encoded") << QByteArray("/media/%2e%2e/secret.txt");
        QTest::newRow("absolute") << QByteArray("/media//etc/passwd");
        QTest::newRow("missing") << QByteArray("/media/none.mp3");
        QTest::newRow("folder") << QByteArray("/media/");
    }
    void mediaStaysInsideItsFolder()
    {
        QFETCH(QByteArray, path);
        const auto reply = client().Get(path.toStdString());
        QVERIFY(reply);
        // Whatever the status, the body must not contain the text of the file written outside the
        // media folder.
        QVERIFY(reply->body.find("not for clients") == std::string::npos);
        // Either status is accepted, depending on the stage at which the path is turned away.
        QVERIFY(reply->status == 404 || reply->status == 400);
    }

private:
    // Created on first use, after initTestCase has started the server and its port is known, then
    // reused by all tests on the shared server.
    httplib::Client &client()
    {
        if (!m_client)
            m_client = std::make_unique<httplib::Client>("127.0.0.1", m_server->port());
        return *m_client;
    }
    QString mediaPath(const QString &name) const
    {
        return m_root.filePath(QStringLiteral("media/") + name);
    }
    // Truncate lets a test overwrite a file in place. The QFile closes when it goes out of scope,
    // which flushes the bytes before the next request reads them.
    void writeMedia(const QString &name, const QByteArray &bytes)
    {
        QFile file(mediaPath(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QTemporaryDir m_root;
    // 5000 bytes, the length the mediaRanges rows and the expected Content-Length assume.
    const QByteArray m_track = patternBytes(5000);
    std::unique_ptr<BrandServer> m_server;
    std::unique_ptr<httplib::Client> m_client;
};

// Builds a core application only; nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestBrandServer)
#include "tst_brandserver.moc"
