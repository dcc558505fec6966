/*
 * Drives EssentialsClassAPI and EssentialsClassService against a local BrandServer and checks both
 * what reaches the server and how each returned promise settles. initTestCase builds the test
 * database, starts the server and then points the bundle at the server's port, so the server must
 * be running before the bundle is made. init clears recorded requests and scripted replies before
 * every test function, so request counts and scripts never carry over from one test to the next.
 * Scripted replies answer a path in place of the fixture. outcomeOf turns a promise into an
 * Outcome, which tells a rejection with nothing apart from one that carries an error.
 */
#include "EssentialsRecords/EssentialsTestBundle.h"
#include "EssentialsRecords/EssentialsTestDatabase.h"
#include "Templates/Essentials/API/EssentialsClassAPI.h"
#include "Templates/Essentials/Services/EssentialsClassService.h"
#include "tools/brand-server/BrandServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QTimeZone>

using pt::brandserver::BrandServer;
using pt::brandserver::ScriptedReply;

namespace {

// How a call settled.
struct Outcome
{
    // Set from waitForSettled; false means the promise did not settle while waiting.
    bool settled = false;
    // Only the then handler sets this, so a rejection leaves it false.
    bool fulfilled = false;
    // Stays empty for a fulfilment and for a rejection with nothing; holds the error only when the
    // rejection carries one.
    std::optional<pt::Error> error;
};

// Attaches both handlers before waiting, so whichever one fires does so during waitForSettled and
// fills the local Outcome before it is returned by value.
template <typename T> Outcome outcomeOf(const pt::Promise<T> &promise)
{
    Outcome outcome;
    promise.then([&outcome](const auto &) { outcome.fulfilled = true; })
        .catchError([&outcome](const std::optional<pt::Error> &e) { outcome.error = e; });
    outcome.settled = pt::test::waitForSettled(promise);
    return outcome;
}

// Compact bytes for the body of a scripted reply.
QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A minimal class summary with no artwork; only the id differs between calls.
QJsonObject summaryJson(int id)
{
    return QJsonObject{{"id", id},
                       {"name", "Flow"},
                       {"release_date", "2015-03-01T08:30:00Z"},
                       {"created_at", "2015-02-01T00:00:00Z"},
                       {"updated_at", "2015-02-02T00:00:00Z"},
                       {"program_id", 12}};
}

} // namespace

class TestEssentialsClassAPI : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The database goes in first and comes out last (see cleanupTestCase), so the bundle never
        // outlives it.
        m_db.emplace();
        QVERIFY(m_server.start());
        // The bundle takes the port of the server that was just started, so every API call in
        // these tests reaches m_server.
        m_bundle.emplace(QJsonObject{}, m_server.port());
    }
    void cleanupTestCase()
    {
        // Reset in reverse order of creation: bundle before database.
        m_bundle.reset();
        m_db.reset();
    }
    void init()
    {
        // Without this, requests() would also count earlier tests' requests, and a script a test
        // left unused could answer the next test.
        m_server.clearRequests();
        m_server.clearScripts();
    }

    void summaryQuery_data()
    {
        QTest::addColumn<bool>("updated");
        QTest::addColumn<QDateTime>("anchor");
        QTest::addColumn<quint32>("limit");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("order");
        // A null string means the request must carry no "limit" key at all, as happens when limit
        // is 0.
        QTest::addColumn<QString>("sentLimit"); // null: not sent
        const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
        // updated=true maps to offset_field updated_at and order newer; updated=false maps to
        // release_date and older.
        QTest::newRow("updated after the epoch, no limit") << true << epoch << 0u << "updated_at"
                                                           << "1970-01-01T00:00:00Z"
                                                           << "newer" << QString();
        // 08:30:00.750 is sent as 08:30:00Z: the milliseconds are dropped, not rounded.
        QTest::newRow("updated after, fraction dropped, limit 10")
            << true << QDateTime(QDate(2015, 3, 1), QTime(8, 30, 0, 750), QTimeZone::utc()) << 10u
            << "updated_at"
            << "2015-03-01T08:30:00Z"
            << "newer"
            << "10";
        // 09:30 at UTC+1 (3600 seconds) is sent as 08:30:00Z, so the anchor is converted to UTC
        // before formatting.
        QTest::newRow("released before, written in UTC")
            << false << QDateTime(QDate(2015, 3, 1), QTime(9, 30), QTimeZone(3600)) << 50u
            << "release_date"
            << "2015-03-01T08:30:00Z"
            << "older"
            << "50";
        QTest::newRow("released before, no limit") << false << epoch << 0u << "release_date"
                                                   << "1970-01-01T00:00:00Z"
                                                   << "older" << QString();
    }
    void summaryQuery()
    {
        QFETCH(bool, updated);
        QFETCH(QDateTime, anchor);
        QFETCH(quint32, limit);
        QFETCH(QString, field);
        QFETCH(QString, time);
        QFETCH(QString, order);
        QFETCH(QString, sentLimit);
        // An empty class list lets every row fulfil, so only the outgoing query is under test.
        m_server.fixtures().set("essentials", QJsonObject{{"classes", QJsonArray{}}});
        const auto promise =
            updated ? EssentialsClassAPI().v1_fetchClassSummariesUpdatedAfterLimit(anchor, limit)
                    : EssentialsClassAPI().v1_fetchClassSummariesReleasedBeforeLimit(anchor, limit);
        const Outcome outcome = outcomeOf(promise);
        QVERIFY(outcome.fulfilled);

        // Only requests to this path count, and there must be exactly one of them.
        const auto requests = m_server.requests("/essentials/classes");
        QCOMPARE(requests.size(), 1);
        const auto &request = requests.first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.param("offset_field"), field);
        QCOMPARE(request.param("offset_time"), time);
        QCOMPARE(request.param("order"), order);
        // Scans every parameter name, because param("limit") alone cannot show whether the key was
        // absent or present.
        bool limitSent = false;
        for (const auto &[name, value] : request.params)
            limitSent = limitSent || name == QLatin1String("limit");
        QCOMPARE(limitSent, !sentLimit.isNull());
        if (limitSent)
            QCOMPARE(request.param("limit"), sentLimit);
    }

    void summariesArriveInServerOrder()
    {
        // Ids 5 then 2 are deliberately not ascending, so a sorted result would fail the checks
        // below.
        m_server.script(
            "GET", "/essentials/classes",
            {.status = 200,
             .body = json({{"result", true},
                           {"response",
                            QJsonObject{{"classes", QJsonArray{summaryJson(5), summaryJson(2)}}}}}),
             .times = 1});
        QList<EssentialsClassSummaryPtr> received;
        const auto promise =
            EssentialsClassAPI().v1_fetchClassSummariesUpdatedAfterLimit(QDateTime(), 0);
        promise.then([&received](const auto &summaries) { received = summaries; });
        QVERIFY(pt::test::waitForSettled(promise));
        QCOMPARE(received.size(), 2);
        QCOMPARE(received.at(0)->identifier(), QStringLiteral("5"));
        QCOMPARE(received.at(1)->identifier(), QStringLiteral("2"));
        // Mapped summaries are not written to the database.
        QVERIFY(!received.at(0)->existsInDatabase());
    }

    // Every failure rejects: with nothing for transport and envelope failures, with the
    // mapper's error for a payload that cannot be mapped.
    void settleRules_data()
    {
        // "page" is the released-before summary call, "archived" the archived list and "detail"
        // the fetch of class 3.
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("fulfilled");
        // Only read when fulfilled is false: true means rejection with an error in domain
        // "mapping", false means rejection with nothing.
        QTest::addColumn<bool>("mappingError");

        const QByteArray jsonType = "application/json";
        const QByteArray refused = json({{"result", false}});
        const QByteArray listResponse = json({{"result", true}, {"response", QJsonArray{}}});
        const QByteArray noClasses = json({{"result", true}, {"response", QJsonObject{}}});
        const QByteArray emptyPage =
            json({{"result", true}, {"response", QJsonObject{{"classes", QJsonArray{}}}}});
        // The same six rows for both list calls, with names prefixed by the call.
        for (const char *call : {"page", "archived"}) {
            const QByteArray c(call);
            QTest::newRow(c + ": server error")
                << call << 500 << jsonType << emptyPage << false << false;
            QTest::newRow(c + ": not JSON") << call << 200 << QByteArray("text/html")
                                            << QByteArray("<html/>") << false << false;
            QTest::newRow(c + ": refused envelope")
                << call << 200 << jsonType << refused << false << false;
            // The integer 1 in "result" is expected to count as success, just as true does.
            QTest::newRow(c + ": result 1")
                << call << 200 << jsonType
                << json({{"result", 1}, {"response", QJsonObject{{"classes", QJsonArray{}}}}})
                << true << false;
            // The envelope passes but the page has no "classes" key, so the mapper rejects it.
            QTest::newRow(c + ": no classes")
                << call << 200 << jsonType << noClasses << false << true;
            QTest::newRow(c + ": empty page")
                << call << 200 << jsonType << emptyPage << true << false;
        }
        // The two list calls differ here: a list as "response" rejects the page call with nothing
        // but the archived call with a mapping error.
        QTest::newRow("page: response is a list")
            << "page" << 200 << jsonType << listResponse << false << false;
        QTest::newRow("archived: response is a list")
            << "archived" << 200 << jsonType << listResponse << false << true;
        QTest::newRow("detail: refused envelope")
            << "detail" << 200 << jsonType << refused << false << false;
        QTest::newRow("detail: response is a list")
            << "detail" << 200 << jsonType << listResponse << false << true;
        // A 404 rejects with nothing.
        QTest::newRow("detail: not found")
            << "detail" << 404 << jsonType << refused << false << false;
        // A detail with only an id and a name already fulfils.
        QTest::newRow("detail: mapped")
            << "detail" << 200 << jsonType
            << json({{"result", true}, {"response", QJsonObject{{"id", 3}, {"name", "x"}}}}) << true
            << false;
    }
    void settleRules()
    {
        QFETCH(QString, call);
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, fulfilled);
        QFETCH(bool, mappingError);
        const QString path = call == QLatin1String("page")       ? "/essentials/classes"
                             : call == QLatin1String("archived") ? "/essentials/classes/archived"
                                                                 : "/essentials/classes/3";
        // Each row's reply is scripted for exactly one request, matching the single call made
        // below.
        m_server.script("GET", path,
                        {.status = status, .contentType = contentType, .body = body, .times = 1});
        Outcome outcome;
        if (call == QLatin1String("page"))
            outcome = outcomeOf(
                EssentialsClassAPI().v1_fetchClassSummariesReleasedBeforeLimit(QDateTime(), 10));
        else if (call == QLatin1String("archived"))
            outcome = outcomeOf(EssentialsClassAPI().v1_fetchArchivedClasses());
        else
            outcome = outcomeOf(EssentialsClassAPI().v1_fetchClass("3"));
        QVERIFY(outcome.settled);
        QCOMPARE(outcome.fulfilled, fulfilled);
        // The error is only checked on rejection; a fulfilled row carries none.
        if (!fulfilled) {
            QCOMPARE(outcome.error.has_value(), mappingError);
            if (mappingError)
                QCOMPARE(outcome.error->domain, QStringLiteral("mapping"));
        }
    }

    void transportFailureRejectsWithNothing()
    {
        // Port 1 has no listener, so the call fails in transport.
        m_bundle->setEndpointPort(1); // nothing listens there
        const Outcome outcome = outcomeOf(EssentialsClassAPI().v1_fetchArchivedClasses());
        // Restored before any assertion, so a failing check cannot leave later tests pointed at
        // port 1.
        m_bundle->setEndpointPort(m_server.port());
        QVERIFY(outcome.settled);
        QVERIFY(!outcome.fulfilled);
        QVERIFY(!outcome.error);
    }

    void identifierTravelsAsOnePathSegment()
    {
        // The identifier holds a slash, dot segments and a question mark, all of which would
        // change the URL if they were not escaped.
        const Outcome outcome = outcomeOf(EssentialsClassAPI().v1_fetchClass("7/../archived?x=1"));
        QVERIFY(outcome.settled);
        QVERIFY(!outcome.fulfilled); // no such class
        const auto requests = m_server.requests();
        QCOMPARE(requests.size(), 1);
        // The server sees the whole identifier as one segment: "/../" is not resolved and there is
        // no request to the archived path.
        QCOMPARE(requests.first().path, QStringLiteral("/essentials/classes/7/../archived?x=1"));
        // An empty query shows "?x=1" stayed inside the path and did not start a query.
        QVERIFY(requests.first().query.isEmpty());
    }

    void detailFetchThroughTheRepository()
    {
        // A null fixture makes the server fall back to its demo catalogue, which holds class 3
        // with routines.
        m_server.fixtures().set("essentials", QJsonValue()); // the demo catalogue
        EssentialsClassPtr record;
        const auto promise = EssentialsClassService::shared().fetchClassDetailsForIdentifier("3");
        promise.then([&record](const EssentialsClassPtr &r) { record = r; });
        QVERIFY(pt::test::waitForSettled(promise));
        QVERIFY(record);
        QCOMPARE(record->identifier(), QStringLiteral("3"));
        QVERIFY(!record->routines().isEmpty());
        QVERIFY(!record->existsInDatabase());

        // A string "response" cannot be mapped to a class.
        m_server.script(
            "GET", "/essentials/classes/3",
            {.status = 200, .body = json({{"result", true}, {"response", "x"}}), .times = 1});
        const Outcome failed =
            outcomeOf(EssentialsClassService::shared().fetchClassDetailsForIdentifier("3"));
        QVERIFY(failed.settled);
        QVERIFY(!failed.fulfilled);
        // The service rejects with nothing even though the mapper produced an error, unlike the
        // direct API call in settleRules.
        QVERIFY(!failed.error); // the repository drops the mapper's error
    }

private:
    BrandServer m_server;
    // Optional so that both can be built in initTestCase after the server starts and torn down in
    // a fixed order.
    std::optional<EssentialsTestDatabase> m_db;
    std::optional<EssentialsTestBundle> m_bundle;
};

QTEST_GUILESS_MAIN(TestEssentialsClassAPI)
#include "tst_essentialsclassapi.moc"
