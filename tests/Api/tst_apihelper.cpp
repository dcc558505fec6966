/*
 * Tests how APIHelper builds clients, headers and URLs, and how APICallV1 sends requests and
 * settles their promises, against the in-process fake brand server. The cases cover headers for
 * each stored-token state, the language header under varied locale environments, URL building, the
 * answer-size bound and memory use, path-segment escaping, the response envelope, settle rules and
 * where parameters travel. Each test function builds its own ApiTestEnvironment, so bundle and
 * database are fresh every time, while one server lives for the whole run and init clears its
 * recorded requests and scripts. The language cases re-run this executable: main sees the child
 * variable and prints the header instead of running tests.
 */
#include "Api/ApiTestEnvironment.h"
#include "Services/API/APICallV1.h"
#include "Services/API/APIHelper.h"
#include "Services/Account/AccountAPI.h"
#include "Support/ResidentMemory.h"

#include <QJsonArray>
#include <QProcess>
#include <algorithm>
#include <cstdio>

using namespace pt;
using namespace pt::brandserver;
using namespace std::chrono_literals;

namespace {

QJsonDocument document(const char *json)
{
    // Swaps single quotes for double so data rows can write JSON inside C strings without
    // escaping; unparsable text yields a null document.
    return QJsonDocument::fromJson(QByteArray(json).replace('\'', '"'));
}

// A payload model small enough to show each settle rule.
class Probe
{
    // The gadget's MEMBER property is what mapObject fills from an object's "name"; an "item" that
    // is not an object fails with NotAnObject.
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
public:
    QString name;
};

constexpr qint64 kMegabyte = 1024 * 1024;
// Its presence marks the child process; its value is the development region the child writes into
// its bundle.
constexpr const char *kChildDevelopmentRegion = "PT_TEST_CHILD_DEVELOPMENT_REGION";

// Stored-account states a header row can ask for; storeAccountIn turns each into database
// contents.
enum class TokenState { None, SignedOut, Valid, Empty, Undecryptable };

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

// Our headers as the server received them, whatever else the transport added. The fake
// server keeps headers sorted by name, so the order on the wire is checked on the client.
HeaderList standardHeadersAsSent(const ServerRequest &request)
{
    // Names are matched in upper case, so a header arriving in any letter case still counts; names
    // and values are kept as received.
    static const QList<QByteArray> ours{"TOKEN",          "ACCEPT",       "CONTENT_TYPE",
                                        "CUSTOMER",       "MOBILE_BUILD", "MOBILE_VERSION",
                                        "MOBILE_LANGUAGE"};
    HeaderList sent;
    for (const auto &[name, value] : request.headers) {
        if (ours.contains(name.toUpper()))
            sent.append({name, value});
    }
    std::sort(sent.begin(), sent.end());
    return sent;
}

// Takes its list by value, so the caller's ordered list stays intact for the client-side
// comparison.
HeaderList sorted(HeaderList headers)
{
    std::sort(headers.begin(), headers.end());
    return headers;
}

// Turns an outcome into text so QCOMPARE shows it on failure: rejected with domain "http" and code
// 7 reads "rejected:http/7", and a rejection without an error reads "rejected:nothing".
QString outcomeOf(const Promise<QString> &promise)
{
    if (!test::settle(promise))
        return QStringLiteral("pending");
    if (promise.isFulfilled())
        return QStringLiteral("fulfilled:") + *promise.value();
    const auto error = promise.error();
    return error ? QStringLiteral("rejected:%1/%2").arg(error->domain).arg(error->code)
                 : QStringLiteral("rejected:nothing");
}

// Same encoding as above, without a value to append.
QString outcomeOf(const Promise<void> &promise)
{
    if (!test::settle(promise))
        return QStringLiteral("pending");
    if (promise.isFulfilled())
        return QStringLiteral("fulfilled");
    const auto error = promise.error();
    return error ? QStringLiteral("rejected:%1/%2").arg(error->domain).arg(error->code)
                 : QStringLiteral("rejected:nothing");
}

} // namespace

// Lets these types be used as QTest data columns and read with QFETCH.
Q_DECLARE_METATYPE(TokenState)
Q_DECLARE_METATYPE(HeaderList)
Q_DECLARE_METATYPE(APICallV1::OnTransportFailure)

class TestAPIHelper : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One server serves every test function. The default English (United States) locale is what
    // makes the expected MOBILE_LANGUAGE "en_US".
    void initTestCase()
    {
        QVERIFY(m_server.start());
        HttpClient::setDefaultTimeout(5s);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // Clears the requests and scripts left over by the previous function, so the counts and
    // answers below see only their own calls.
    void init()
    {
        m_server.clearRequests();
        m_server.clearScripts();
    }

    // Expected headers in the client's order: TOKEN when a valid token is stored, then ACCEPT and
    // CONTENT_TYPE, then CUSTOMER when the endpoint has an identifier, then the three MOBILE
    // headers.
    void sevenHeadersInOrder_data()
    {
        QTest::addColumn<TokenState>("token");
        QTest::addColumn<bool>("brandNamesCustomer");
        QTest::addColumn<HeaderList>("expected");

        const std::pair<QByteArray, QByteArray> token{"TOKEN", "tok-123"};
        const HeaderList common{{"ACCEPT", "application/vnd.pulsetide-v1+json"},
                                {"CONTENT_TYPE", "application/json"}};
        const HeaderList customer{{"CUSTOMER", "demo-customer"}};
        const HeaderList mobile{
            {"MOBILE_BUILD", "45"}, {"MOBILE_VERSION", "2.3"}, {"MOBILE_LANGUAGE", "en_US"}};

        // Every row except "signed in" and the identifier row lacks TOKEN; missing, empty and
        // undecryptable tokens all send none.
        QTest::newRow("signed in")
            << TokenState::Valid << true << (HeaderList{token} + common + customer + mobile);
        QTest::newRow("no account") << TokenState::None << true << (common + customer + mobile);
        QTest::newRow("signed out")
            << TokenState::SignedOut << true << (common + customer + mobile);
        QTest::newRow("empty token") << TokenState::Empty << true << (common + customer + mobile);
        QTest::newRow("undecryptable token")
            << TokenState::Undecryptable << true << (common + customer + mobile);
        QTest::newRow("no identifier for the endpoint")
            << TokenState::Valid << false << (HeaderList{token} + common + mobile);
    }
    // The client comparison is order-sensitive; the server comparison sorts both sides, since the
    // server keeps headers by name.
    void sevenHeadersInOrder()
    {
        QFETCH(TokenState, token);
        QFETCH(bool, brandNamesCustomer);
        QFETCH(HeaderList, expected);

        test::BrandSetup setup;
        // Only "staging" gets an identifier, so the current "local" endpoint has none and CUSTOMER
        // is left out.
        if (!brandNamesCustomer)
            setup.identifiers = {{QStringLiteral("staging"), QStringLiteral("other")}};
        test::ApiTestEnvironment env(m_server, setup);
        storeAccountIn(token);

        const HttpClient client = APIHelper::managerWithVersion(1);
        QCOMPARE(client.headers().entries(), expected);
        // A client counts as unauthenticated for every state except a valid token, matching the
        // rows where TOKEN is missing.
        QCOMPARE(APIHelper::isUnauthenticatedRequest(client), token != TokenState::Valid);

        // And they reach the server under exactly these names.
        const auto sent = APICallV1::sendWithoutPayload(
            APICallV1::get(QStringLiteral("/auth/validate")), APICallV1::Settle::standard());
        QVERIFY(test::settle(sent));
        const auto requests = m_server.requests(QStringLiteral("/auth/validate"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(standardHeadersAsSent(requests.first()), sorted(expected));
    }

    // The locale passed in decides the header, whatever the default locale is; Austrian German
    // gives "de_AT".
    void languageComesFromTheLocaleGiven()
    {
        test::ApiTestEnvironment env(m_server);
        const HttpClient client =
            APIHelper::managerWithVersionLocale(1, QLocale(QLocale::German, QLocale::Austria));
        QCOMPARE(client.headers().value("MOBILE_LANGUAGE"), QByteArray("de_AT"));
        // The version asked for changes nothing: the server speaks version 1 only.
        QCOMPARE(APIHelper::managerWithVersion(2).headers().value("ACCEPT"),
                 QByteArray("application/vnd.pulsetide-v1+json"));
    }

    // The C and POSIX locales name no language; the header still carries a locale identifier,
    // the bundle's development language. Each case is a fresh process: the system locale is
    // read from the environment once.
    void languageIsALocaleIdentifierWhateverTheEnvironment_data()
    {
        // Traced row: with LANG=de_AT.UTF-8 and LC_ALL=POSIX, LC_ALL wins; POSIX names no
        // language, so the bundle's "fr" is used and widened to "fr_FR". A region that is not a
        // code, such as "English", falls back to "en_US".
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("lcAll");
        QTest::addColumn<QString>("developmentRegion");
        QTest::addColumn<QString>("expected");
        QTest::newRow("C.UTF-8") << "C.UTF-8" << QString() << QString() << "en_US";
        QTest::newRow("POSIX") << "POSIX" << QString() << QString() << "en_US";
        QTest::newRow("nothing set") << QString() << QString() << QString() << "en_US";
        QTest::newRow("C, the bundle's language") << "C" << QString() << "de"
                                                  << "de_DE";
        QTest::newRow("C, the bundle's region with a hyphen") << "C.UTF-8" << QString() << "en-GB"
                                                              << "en_GB";
        QTest::newRow("C, the bundle's region not a code") << "C.UTF-8" << QString() << "English"
                                                           << "en_US";
        QTest::newRow("LC_ALL=C over LANG") << "de_AT.UTF-8"
                                            << "C" << QString() << "en_US";
        QTest::newRow("LC_ALL=POSIX over LANG") << "de_AT.UTF-8"
                                                << "POSIX"
                                                << "fr"
                                                << "fr_FR";
        QTest::newRow("LC_ALL over LANG=C") << "C.UTF-8"
                                            << "fr_CA.UTF-8"
                                            << "de"
                                            << "fr_CA";
        QTest::newRow("a language of its own") << "de_AT.UTF-8" << QString() << "fr"
                                               << "de_AT";
    }
    // Every LC_ variable, LANG and LANGUAGE is removed from the inherited environment so only the
    // row's values act. A null QString leaves a variable unset, which differs from empty.
    void languageIsALocaleIdentifierWhateverTheEnvironment()
    {
        QFETCH(QString, lang);
        QFETCH(QString, lcAll);
        QFETCH(QString, developmentRegion);
        QFETCH(QString, expected);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &name : environment.keys()) {
            if (name.startsWith(QLatin1String("LC_")) || name == QLatin1String("LANG") ||
                name == QLatin1String("LANGUAGE"))
                environment.remove(name);
        }
        if (!lang.isNull())
            environment.insert(QStringLiteral("LANG"), lang);
        if (!lcAll.isNull())
            environment.insert(QStringLiteral("LC_ALL"), lcAll);
        // Always set, even when empty, because its presence alone sends the child down the
        // printing branch; empty means the bundle gets no region.
        environment.insert(QString::fromLatin1(kChildDevelopmentRegion), developmentRegion);
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Started with no arguments, so the child runs no test functions. Its stderr is forwarded
        // so its failures show in this run.
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        // The child writes the header bytes with no newline, so its output must equal the expected
        // identifier exactly.
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), expected);
    }

    void urlForResource_data()
    {
        QTest::addColumn<bool>("secure");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");

        // secure picks https, and a host may carry its port into the URL.
        QTest::newRow("secure") << true << "api.pulsetide.test"
                                << "/auth"
                                << "https://api.pulsetide.test/auth";
        QTest::newRow("not secure") << false << "api.pulsetide.test:8080"
                                    << "/users/7/profile"
                                    << "http://api.pulsetide.test:8080/users/7/profile";
    }
    void urlForResource()
    {
        QFETCH(bool, secure);
        QFETCH(QString, host);
        QFETCH(QString, path);
        QFETCH(QString, expected);

        // Designated initializers; every other BrandSetup field keeps its default.
        test::ApiTestEnvironment env(m_server, {.secure = secure, .host = host});
        QCOMPARE(APIHelper::urlForResource(path).toString(QUrl::FullyEncoded), expected);
    }

    void withoutCurrentEndpointARequestFailsInTransport()
    {
        test::ApiTestEnvironment env(m_server);
        // Resetting the configuration drops the current endpoint, so URLs get an empty host and
        // the call fails before reaching the server.
        ConfigService::shared().reset();
        QVERIFY(APIHelper::urlForResource(QStringLiteral("/auth")).host().isEmpty());
        const auto call = APICallV1::sendWithoutPayload(
            APICallV1::get(QStringLiteral("/auth/validate")), APICallV1::Settle::standard());
        QCOMPARE(outcomeOf(call), QStringLiteral("rejected:http/%1").arg(HttpError::InvalidUrl));
        QVERIFY(m_server.requests().isEmpty());
    }

    // "api_max_body_megabytes" as the image setting is read: 16 MB unless a number above 0
    // names another, never more than 1024.
    void answerBoundComesFromTheSetting_data()
    {
        // Rows: 1 gives 1 MB; 0 and the text "64" both fall back to 16 MB; 2^50 is clamped to 1024
        // MB.
        QTest::addColumn<QJsonValue>("setting");
        QTest::addColumn<qint64>("bound");
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 16 * kMegabyte;
        QTest::newRow("1") << QJsonValue(1) << kMegabyte;
        QTest::newRow("0 is the default, not nothing") << QJsonValue(0) << 16 * kMegabyte;
        QTest::newRow("text") << QJsonValue("64") << 16 * kMegabyte;
        QTest::newRow("past the largest")
            << QJsonValue(double(qint64(1) << 50)) << 1024 * kMegabyte;
    }
    void answerBoundComesFromTheSetting()
    {
        QFETCH(QJsonValue, setting);
        QFETCH(qint64, bound);
        test::BrandSetup setup;
        if (!setting.isUndefined())
            setup.settings.insert(QStringLiteral("api_max_body_megabytes"), setting);
        test::ApiTestEnvironment env(m_server, setup);
        QCOMPARE(APIHelper::managerWithVersion(1).maxBodyBytes(), bound);
    }

    // An answer of exactly the bound is read whole (and then judged: filler is not JSON); one
    // byte more is cut off, whether its length was announced or not.
    void answersAreReadUpToTheBound_data()
    {
        // With the bound at 1 MB (1048576 bytes), a 1048576-byte answer is read and then fails as
        // invalid JSON, while 1048577 bytes fails as too large.
        QTest::addColumn<qint64>("length");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<int>("error");
        QTest::newRow("announced, the bound") << kMegabyte << false << int(HttpError::InvalidJson);
        QTest::newRow("announced, a byte more")
            << kMegabyte + 1 << false << int(HttpError::TooLarge);
        QTest::newRow("chunked, the bound") << kMegabyte << true << int(HttpError::InvalidJson);
        QTest::newRow("chunked, a byte more") << kMegabyte + 1 << true << int(HttpError::TooLarge);
    }
    void answersAreReadUpToTheBound()
    {
        QFETCH(qint64, length);
        QFETCH(bool, chunked);
        QFETCH(int, error);
        test::ApiTestEnvironment env(m_server,
                                     {.settings = {{QStringLiteral("api_max_body_megabytes"), 1}}});
        // The scripted answer applies to one request only.
        m_server.script("GET", QStringLiteral("/auth/validate"),
                        {.generatedBodyBytes = length, .chunked = chunked, .times = 1});
        const auto call = APICallV1::transmit(APICallV1::get(QStringLiteral("/auth/validate")));
        QVERIFY(test::settle(call));
        QVERIFY(call.isRejected());
        QCOMPARE(call.error()->domain, HttpError::domain);
        QCOMPARE(call.error()->code, error);
    }

    // The validation every signed-in start sends, answered with a gigabyte: the request fails
    // with the size error, and memory never holds much more than the bound.
    void aGigabyteAnswerFailsWithoutFillingMemory_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("announced") << false;
        QTest::newRow("chunked") << true;
    }
    // A first request warms the network stack so its lasting allocations fall before the baseline.
    // Then a 1 GB answer is scripted, the resident size is sampled and the peak is reset just
    // before the call.
    void aGigabyteAnswerFailsWithoutFillingMemory()
    {
        QFETCH(bool, chunked);
        test::ApiTestEnvironment env(m_server);
        // Warm: the network stack's first use allocates what it keeps.
        QVERIFY(
            test::settle(APICallV1::transmit(APICallV1::get(QStringLiteral("/auth/validate")))));
        m_server.script("GET", QStringLiteral("/auth/validate"),
                        {.generatedBodyBytes = 1024 * kMegabyte, .chunked = chunked, .times = 1});
        const qint64 before = test::residentBytes();
        QVERIFY(before > 0);
        QVERIFY(test::resetResidentPeak());

        const auto call = APICallV1::transmit(APICallV1::get(QStringLiteral("/auth/validate")));
        QVERIFY(test::settle(call));
        QVERIFY(call.isRejected());
        QCOMPARE(call.error()->domain, HttpError::domain);
        QCOMPARE(call.error()->code, int(HttpError::TooLarge));
        // The start's validation counts a transport failure as valid, this one included.
        m_server.script("GET", QStringLiteral("/auth/validate"),
                        {.generatedBodyBytes = 1024 * kMegabyte, .chunked = chunked, .times = 1});
        // A second 1 GB answer shows that v1_validate fulfils even when the transport failure is
        // TooLarge.
        QCOMPARE(outcomeOf(AccountAPI().v1_validate()), QStringLiteral("fulfilled"));

        if (!test::kResidentMemoryMeansSomething)
            QSKIP("resident memory is the sanitizer's here");
        // The environment sets no bound, so the default applies; the peak may pass it by under 8
        // MB, and less than 4 MB may stay resident afterwards.
        const qint64 peak = test::residentPeakBytes() - before;
        const qint64 kept = test::residentBytes() - before;
        QVERIFY2(peak < HttpClient::kDefaultMaxBodyBytes + 8 * kMegabyte,
                 qPrintable(QStringLiteral("resident memory rose by %1 MB").arg(peak / kMegabyte)));
        QVERIFY2(kept < 4 * kMegabyte,
                 qPrintable(QStringLiteral("resident memory kept %1 KB").arg(kept / 1024)));
    }

    void pathSegment_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // Everything but unreserved characters is percent-encoded, and ".." is left as it is. A
        // literal "%2F" becomes "%252F", so the percent sign itself is escaped. "é" is encoded as
        // its UTF-8 bytes.
        QTest::newRow("unreserved kept") << "Az09-._~"
                                         << "Az09-._~";
        QTest::newRow("slash") << "a/b"
                               << "a%2Fb";
        QTest::newRow("dot segment") << ".."
                                     << "..";
        QTest::newRow("query and fragment") << "x?y#z"
                                            << "x%3Fy%23z";
        QTest::newRow("percent") << "%2F"
                                 << "%252F";
        QTest::newRow("space and unicode") << "a b\u00e9"
                                           << "a%20b%C3%A9";
    }
    void pathSegment()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(APIHelper::pathSegment(value), expected);
    }

    void envelope_data()
    {
        QTest::addColumn<QJsonDocument>("response");
        QTest::addColumn<int>("type"); // -1 none, 0 object, 1 list
        QTest::addColumn<bool>("valid");

        // "result" must be JSON true or a nonzero number: true, 1 and 2.5 pass, while text "true",
        // 0, null, a missing key and a top-level list fail.
        QTest::newRow("true") << document("{'result': true}") << -1 << true;
        QTest::newRow("1") << document("{'result': 1}") << -1 << true;
        QTest::newRow("2.5") << document("{'result': 2.5}") << -1 << true;
        QTest::newRow("text true") << document("{'result': 'true'}") << -1 << false;
        QTest::newRow("0") << document("{'result': 0}") << -1 << false;
        QTest::newRow("false, with payload")
            << document("{'result': false, 'user': {'id': 1}}") << -1 << false;
        QTest::newRow("missing") << document("{'user': {}}") << -1 << false;
        QTest::newRow("null") << document("{'result': null}") << -1 << false;
        QTest::newRow("top-level list") << document("[{'result': true}]") << -1 << false;
        QTest::newRow("no document") << QJsonDocument() << -1 << false;
        // With a type expected, "response" must exist with that type, and a false result still
        // fails.
        QTest::newRow("object expected, object")
            << document("{'result': true, 'response': {}}") << 0 << true;
        QTest::newRow("object expected, list")
            << document("{'result': true, 'response': []}") << 0 << false;
        QTest::newRow("list expected, list")
            << document("{'result': true, 'response': []}") << 1 << true;
        QTest::newRow("list expected, missing") << document("{'result': true}") << 1 << false;
        QTest::newRow("typed but failed")
            << document("{'result': false, 'response': {}}") << 0 << false;
    }
    void envelope()
    {
        QFETCH(QJsonDocument, response);
        QFETCH(int, type);
        QFETCH(bool, valid);

        // Translates the row's integer into the optional response type: -1 none, 0 object, 1 list.
        const auto expected = type < 0    ? std::nullopt
                              : type == 0 ? std::optional(APIHelper::ResponseType::Object)
                                          : std::optional(APIHelper::ResponseType::List);
        QCOMPARE(APIHelper::validResponseExpectsResponseType(response, expected), valid);
        // The untyped check must agree with the typed one when no type is expected.
        if (type < 0)
            QCOMPARE(APIHelper::validResponse(response), valid);
    }

    void settleRules_data()
    {
        QTest::addColumn<APICallV1::OnTransportFailure>("rule");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("withPayload");
        QTest::addColumn<QString>("withoutPayload");

        using R = APICallV1::OnTransportFailure;
        // Each row gives the outcome of a call that maps "item" into a Probe and of one that maps
        // nothing, under one transport-failure rule.
        const QByteArray json = "application/json";
        const QByteArray valid = "{\"result\": true, \"item\": {\"name\": \"n1\"}}";
        const QByteArray refused = "{\"result\": false, \"item\": {\"name\": \"n1\"}}";
        const QByteArray unmappable = "{\"result\": true, \"item\": [1, 2]}";
        const QString unacceptable =
            QStringLiteral("rejected:http/%1").arg(HttpError::UnacceptableStatus);
        const QString wrongType =
            QStringLiteral("rejected:http/%1").arg(HttpError::UnacceptableContentType);
        const QString mapping = QStringLiteral("rejected:mapping/%1").arg(JsonMapping::NotAnObject);

        QTest::newRow("valid") << R::RejectWithError << 200 << json << valid << "fulfilled:n1"
                               << "fulfilled";
        QTest::newRow("envelope not valid")
            << R::RejectWithError << 200 << json << refused << "rejected:nothing"
            << "rejected:nothing";
        // Only the payload call maps "item", so an array there rejects it with the mapping error
        // while the payload-less call fulfils.
        QTest::newRow("payload not mappable")
            << R::RejectWithError << 200 << json << unmappable << mapping << "fulfilled";
        QTest::newRow("status 500, error kept")
            << R::RejectWithError << 500 << json << valid << unacceptable << unacceptable;
        QTest::newRow("not JSON, error kept")
            << R::RejectWithError << 200 << QByteArray("text/html") << valid << wrongType
            << wrongType;
        const QString invalidJson = QStringLiteral("rejected:http/%1").arg(HttpError::InvalidJson);
        QTest::newRow("JSON type, body not JSON")
            << R::RejectWithError << 200 << json << QByteArray("{\"result\": tr") << invalidJson
            << invalidJson;
        // RejectWithNothing keeps the rejection but drops the error.
        QTest::newRow("status 500, error dropped")
            << R::RejectWithNothing << 500 << json << valid << "rejected:nothing"
            << "rejected:nothing";
        // FulfilWithNothing fulfils only the payload-less call; the payload call still rejects,
        // without an error.
        QTest::newRow("status 500, counts as success")
            << R::FulfilWithNothing << 500 << json << valid << "rejected:nothing"
            << "fulfilled";
        // A refused envelope is not a transport failure, so FulfilWithNothing does not turn it
        // into success.
        QTest::newRow("refused, counts as success only in transport")
            << R::FulfilWithNothing << 200 << json << refused << "rejected:nothing"
            << "rejected:nothing";
    }
    void settleRules()
    {
        QFETCH(APICallV1::OnTransportFailure, rule);
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, withPayload);
        QFETCH(QString, withoutPayload);

        test::ApiTestEnvironment env(m_server);
        const QString path = QStringLiteral("/probe");
        m_server.script("GET", path, {.status = status, .contentType = contentType, .body = body});
        const APICallV1::Settle settle{rule, std::nullopt};

        // A mapping error returned from the mapper becomes the rejection, with the "mapping"
        // domain.
        const auto valued = APICallV1::send<QString>(
            APICallV1::get(path), settle, [](const QJsonObject &envelope) -> Result<QString> {
                auto probe = APICallV1::mapObject<Probe>(envelope, QStringLiteral("item"));
                if (!probe)
                    return probe.error();
                return probe.value().name;
            });
        QCOMPARE(outcomeOf(valued), withPayload);
        QCOMPARE(outcomeOf(APICallV1::sendWithoutPayload(APICallV1::get(path), settle)),
                 withoutPayload);
    }

    // GET sends parameters in the query with an empty body; POST sends them as a JSON body with an
    // empty query. "a+b c" checks that the plus sign and the space survive both routes.
    void parametersTravelAsQueryOrBody()
    {
        test::ApiTestEnvironment env(m_server);
        const QString path = QStringLiteral("/probe");
        m_server.script("GET", path, {.status = 200, .body = "{\"result\": true}"});
        m_server.script("POST", path, {.status = 200, .body = "{\"result\": true}"});
        const QJsonObject parameters{{"limit", 20}, {"q", "a+b c"}};

        QVERIFY(test::settle(APICallV1::sendWithoutPayload(APICallV1::get(path, parameters),
                                                           APICallV1::Settle::standard())));
        QVERIFY(test::settle(APICallV1::sendWithoutPayload(APICallV1::post(path, parameters),
                                                           APICallV1::Settle::standard())));
        const auto requests = m_server.requests(path);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].param("limit"), QStringLiteral("20"));
        QCOMPARE(requests[0].param("q"), QStringLiteral("a+b c"));
        QVERIFY(requests[0].body.isEmpty());
        QCOMPARE(requests[1].jsonBody(), parameters);
        QVERIFY(requests[1].query.isEmpty());
    }

private:
    // A failing QVERIFY here returns only from this helper; the calling test goes on but is
    // already marked failed.
    void storeAccountIn(TokenState state)
    {
        const QString id = QStringLiteral("1001");
        const QString email = QStringLiteral("member@pulsetide.test");
        switch (state) {
        case TokenState::None:
            return;
        case TokenState::SignedOut:
            QVERIFY(test::ApiTestEnvironment::storeAccount(id, email, std::nullopt));
            return;
        case TokenState::Valid:
            QVERIFY(test::ApiTestEnvironment::storeAccount(id, email, QStringLiteral("tok-123")));
            return;
        case TokenState::Empty:
            // An empty text is still encrypted and stored, unlike SignedOut, which stores no
            // container.
            QVERIFY(test::ApiTestEnvironment::storeAccount(id, email, QString()));
            return;
        case TokenState::Undecryptable: {
            const auto account =
                test::ApiTestEnvironment::storeAccount(id, email, QStringLiteral("tok-123"));
            QVERIFY(account);
            QByteArray forged = account->encryptedAuthenticationToken();
            // Flips the lowest bit of byte 40 of the stored container and saves it again, so the
            // container no longer decrypts.
            forged[40] = char(forged[40] ^ 0x01);
            account->setEncryptedAuthenticationToken(forged);
            QCOMPARE(RecordStore::save(account), SaveResult::Succeeded);
            return;
        }
        }
    }

    // Started once in initTestCase and shared by every test function.
    BrandServer m_server;
};

// A child process started with kChildDevelopmentRegion set prints the "MOBILE_LANGUAGE" a
// client sends under its environment's locale.
int printLanguageHeader(int argc, char **argv)
{
    // The child needs its own application object, since main skips the test runner's.
    QCoreApplication app(argc, argv);
    BrandServer server; // never started: nothing is sent
    test::BrandSetup setup;
    // The parent always sets this variable; an empty value writes no development region.
    setup.developmentRegion = qEnvironmentVariable(kChildDevelopmentRegion);
    test::ApiTestEnvironment env(server, setup);
    const QByteArray language =
        APIHelper::managerWithVersion(1).headers().value(APIHelper::LanguageHeader);
    // Raw bytes with no newline, so the parent's exact comparison holds.
    std::fwrite(language.constData(), 1, size_t(language.size()), stdout);
    return 0;
}

int main(int argc, char **argv)
{
    // Checked before any test setup so the child never runs test functions;
    // QTEST_SET_MAIN_SOURCE_PATH is then added by hand for the normal run.
    if (qEnvironmentVariableIsSet(kChildDevelopmentRegion))
        return printLanguageHeader(argc, argv);
    QCoreApplication app(argc, argv);
    TestAPIHelper test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_apihelper.moc"
