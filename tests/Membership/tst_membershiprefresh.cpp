/*
 * Tests how SubscriptionService refreshes the stored membership from the scripted detail route,
 * and what AccountService sign-in does with it. Each test gets a fresh ApiTestEnvironment with
 * account 1001 stored for the demo email and token. refresh() runs one subscription request to
 * completion and reports whether it fulfilled, with its error and value. The tests then read rows
 * straight from the Subscription and SubscriptionCheck tables and compare the record notices
 * posted. A good refresh replaces every stored membership row by deleting and then inserting, a
 * failed one keeps the row, and each attempt adds one check row, CONTACTED or FAILED.
 */
#include "Api/ApiTestEnvironment.h"
#include "Membership/MembershipTestHelpers.h"
#include "Services/Account/AccountService.h"
#include "Services/Account/Subscription/SubscriptionCheck.h"
#include "Services/Account/Subscription/SubscriptionService.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

using namespace pt;
using namespace pt::brandserver;

// Registers ScriptedReply so it can be used as a QTest data column.
Q_DECLARE_METATYPE(pt::brandserver::ScriptedReply)

namespace {

const QString kDetailPath = QStringLiteral("/subscriptions/detail");

// Builds one membership as the detail route returns it; the expiry carries a +02:00 offset so its
// conversion to UTC can be checked.
QJsonObject membership(qint64 id, const QString &status)
{
    return QJsonObject{{"id", id},
                       {"status", status},
                       {"expiry", "2031-06-30T12:00:00+02:00"},
                       {"server_time", "2024-05-01T08:15:30Z"},
                       {"price", 9.5},
                       {"currency", "EUR"},
                       {"user_price", 10.25},
                       {"user_currency", "USD"},
                       {"user_currency_symbol", "US$"},
                       {"nextBillingPeriodAmount", 3},
                       {"pause_months_left", 1}};
}

// Wraps any body in a 200 reply that is served times times.
ScriptedReply envelope(const QJsonObject &body, int times = 1)
{
    return ScriptedReply{.status = 200, .body = test::jsonBytes(body), .times = times};
}

ScriptedReply withMembership(const QJsonObject &subscription, int times = 1)
{
    return envelope(QJsonObject{{"result", true}, {"subscription", subscription}}, times);
}

// settled records whether settle() saw the promise finish; fulfilled and value come from then(),
// and error comes from catchError().
struct Outcome
{
    bool settled = false;
    bool fulfilled = false;
    std::optional<Error> error;
    SubscriptionPtr value;
};

Outcome refresh()
{
    Outcome outcome;
    const auto promise = SubscriptionService().subscription();
    // The callbacks capture outcome by reference, so they must run before refresh returns; settle
    // and spin below are what let them run.
    promise.then([&](const SubscriptionPtr &s) {
        outcome.fulfilled = true;
        outcome.value = s;
    });
    // A rejection may carry no error; the failed refreshes in these tests reject with an empty
    // optional.
    promise.catchError([&](const std::optional<Error> &e) { outcome.error = e; });
    outcome.settled = test::settle(promise);
    test::spin(); // lets the continuations attached after finally() run too
    return outcome;
}

} // namespace

class TestMembershipRefresh : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.start()); }
    void init()
    {
        m_server.clearScripts();
        m_server.clearRequests();
        m_env.emplace(m_server);
        // Each test starts signed in as account 1001 with the demo email and token.
        QVERIFY(test::ApiTestEnvironment::storeAccount(QStringLiteral("1001"),
                                                       test::ApiTestEnvironment::DemoEmail,
                                                       test::ApiTestEnvironment::DemoToken));
    }
    void cleanup() { m_env.reset(); }

    void refreshStoresTheReportedMembership()
    {
        // The identifier is long and is checked in the table as exact text, digit for digit.
        m_server.script("GET", kDetailPath, withMembership(membership(9007199254740993, "TRIAL")));
        const Outcome outcome = refresh();
        QVERIFY(outcome.settled);
        QVERIFY(outcome.fulfilled);
        QCOMPARE(m_server.requests(kDetailPath).size(), 1);

        // Read back from the table, not from the instance the promise handed over.
        QCOMPARE(test::columnValues("Subscription", "identifier"), QStringList{"9007199254740993"});
        QCOMPARE(test::columnValues("Subscription", "status"), QStringList{"TRIAL"});
        // Worked example: 2031-06-30T12:00:00+02:00 minus the two-hour offset is stored as
        // 2031-06-30T10:00:00Z.
        QCOMPARE(test::columnValues("Subscription", "expiry"), QStringList{"2031-06-30T10:00:00Z"});
        QCOMPARE(test::columnValues("Subscription", "serverTime"),
                 QStringList{"2024-05-01T08:15:30Z"});
        QCOMPARE(test::columnValues("Subscription", "price"), QStringList{"9.5"});
        QCOMPARE(test::columnValues("Subscription", "userPrice"), QStringList{"10.25"});
        QCOMPARE(test::columnValues("Subscription", "userCurrencySymbol"), QStringList{"US$"});
        QCOMPARE(test::columnValues("Subscription", "pauseMonthsLeft"), QStringList{"1"});
        QCOMPARE(test::columnValues("SubscriptionCheck", "result"), QStringList{"CONTACTED"});
        const QRegularExpression utcText(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"));
        // Times written at save time depend on the clock, so only their shape is checked: UTC with
        // whole seconds and a Z suffix.
        QVERIFY(utcText.match(test::columnValues("SubscriptionCheck", "time").value(0)).hasMatch());
        QVERIFY(utcText.match(test::columnValues("Subscription", "createdAt").value(0)).hasMatch());

        const SubscriptionPtr stored = SubscriptionService().existingSubscription();
        QVERIFY(stored);
        // The instance the promise handed over and the one the service finds afterwards are the
        // same object.
        QCOMPARE(stored.get(), outcome.value.get());
        QCOMPARE(stored->expiry(), QDateTime(QDate(2031, 6, 30), QTime(10, 0), Qt::UTC));
    }

    // Observers of the membership see the old row leave and the new one arrive, never an
    // update, even when the server reports the same membership again.
    void replacingPostsDeleteThenInsert()
    {
        // The demo member's own membership, as the server's route reports it for its token.
        QVERIFY(refresh().fulfilled);
        // The 20 ms spin lets the first refresh's notices arrive before the log exists, so the log
        // only sees the second refresh.
        test::spin(20);

        const test::RecordNoticeLog log;
        QVERIFY(refresh().fulfilled);
        // Each change posts its kind and then Any; the old Subscription is deleted before the new
        // one is inserted, and the check row comes last.
        const QStringList expected{"Delete:Subscription",      "Any:Subscription",
                                   "Insert:Subscription",      "Any:Subscription",
                                   "Insert:SubscriptionCheck", "Any:SubscriptionCheck"};
        QTRY_COMPARE_WITH_TIMEOUT(log.entries(), expected, 2000);
        // With no script set, 501 comes from the server's default reply for the demo token.
        QCOMPARE(test::columnValues("Subscription", "identifier"), QStringList{"501"});
    }

    // Rows written by an older release: every one goes, whatever the new membership's id.
    void everyStoredRowIsReplaced()
    {
        // Two rows are saved directly, and neither matches the id 9 the server will report.
        for (const QString &id : {QStringLiteral("7"), QStringLiteral("8")}) {
            auto row = RecordStore::make<Subscription>();
            row->setIdentifier(id);
            row->setStatus(QStringLiteral("PAUSED"));
            row->setExpiry(QDateTime::currentDateTimeUtc());
            row->setServerTime(QDateTime::currentDateTimeUtc());
            QCOMPARE(row->save(), SaveResult::Succeeded);
        }
        m_server.script("GET", kDetailPath, withMembership(membership(9, "ACTIVE")));
        test::spin(20);

        const test::RecordNoticeLog log;
        QVERIFY(refresh().fulfilled);
        QCOMPARE(test::columnValues("Subscription", "identifier"), QStringList{"9"});
        // Each of the two old rows posts a delete, and no update is posted even though the
        // membership is replaced.
        QTRY_COMPARE_WITH_TIMEOUT(log.entriesFor("Subscription").count("Delete:Subscription"), 2,
                                  2000);
        QVERIFY(!log.entries().contains("Update:Subscription"));
    }

    // Whatever goes wrong, the stored membership stays, the attempt is recorded as failed and
    // the caller's promise rejects with nothing.
    void failedRefreshKeepsStoredMembership_data()
    {
        QTest::addColumn<ScriptedReply>("reply");

        // Each broken membership starts from a valid one with a single field removed or changed.
        QJsonObject noStatus = membership(502, "ACTIVE");
        noStatus.remove("status");
        QJsonObject noId = membership(502, "ACTIVE");
        noId.remove("id");
        QJsonObject noExpiry = membership(502, "ACTIVE");
        noExpiry.insert("expiry", "2031-06-30"); // a date without time is no date

        QTest::newRow("server error") << ScriptedReply{.status = 500, .body = "{}", .times = 1};
        QTest::newRow("not JSON") << ScriptedReply{
            .status = 200, .contentType = "text/html", .body = "<html/>", .times = 1};
        QTest::newRow("connection cut")
            << ScriptedReply{.status = 200, .cutConnection = true, .times = 1};
        QTest::newRow("result false")
            << envelope({{"result", false}, {"subscription", membership(502, "ACTIVE")}});
        QTest::newRow("result as text")
            << envelope({{"result", "true"}, {"subscription", membership(502, "ACTIVE")}});
        QTest::newRow("no subscription") << envelope({{"result", true}});
        QTest::newRow("subscription is a list") << envelope(
            {{"result", true}, {"subscription", QJsonArray{membership(502, "ACTIVE")}}});
        QTest::newRow("database refuses: no status") << withMembership(noStatus);
        QTest::newRow("database refuses: no expiry") << withMembership(noExpiry);
        QTest::newRow("no identifier") << withMembership(noId);
    }
    void failedRefreshKeepsStoredMembership()
    {
        QFETCH(ScriptedReply, reply);
        // A good refresh first stores 501 as ACTIVE, so the failed attempt can be seen to leave it
        // alone.
        m_server.script("GET", kDetailPath, withMembership(membership(501, "ACTIVE")));
        QVERIFY(refresh().fulfilled);
        test::spin(20);

        m_server.script("GET", kDetailPath, reply);
        // The log starts after the good refresh, so only the failed attempt's notices are
        // compared.
        const test::RecordNoticeLog log;
        const Outcome outcome = refresh();
        QVERIFY(outcome.settled);
        QVERIFY(!outcome.fulfilled);
        // In every row the rejection carries no error value.
        QVERIFY(!outcome.error);

        QCOMPARE(test::columnValues("Subscription", "identifier"), QStringList{"501"});
        QCOMPARE(test::columnValues("Subscription", "status"), QStringList{"ACTIVE"});
        QCOMPARE(test::columnValues("SubscriptionCheck", "result"),
                 (QStringList{"CONTACTED", "FAILED"}));
        // Memory agrees with the table: the live instance is the old row, still stored.
        const SubscriptionPtr stored = SubscriptionService().existingSubscription();
        QVERIFY(stored && stored->existsInDatabase());
        QCOMPARE(stored->identifier(), QStringLiteral("501"));
        // The failed attempt's only notices are for its FAILED check row.
        QTRY_COMPARE_WITH_TIMEOUT(
            log.entries(), (QStringList{"Insert:SubscriptionCheck", "Any:SubscriptionCheck"}),
            2000);
    }

    void historyGrowsByOneCheckPerAttempt()
    {
        // The three scripts queue on one route and are used in order, one per refresh, as the
        // final status and the check history show.
        m_server.script("GET", kDetailPath, withMembership(membership(501, "ACTIVE")));
        // result false makes the second refresh fail and add a FAILED check.
        m_server.script("GET", kDetailPath, envelope({{"result", false}}));
        m_server.script("GET", kDetailPath, withMembership(membership(501, "PAUSED")));
        QVERIFY(refresh().fulfilled);
        QVERIFY(!refresh().fulfilled);
        QVERIFY(refresh().fulfilled);

        QCOMPARE(test::columnValues("Subscription", "status"), QStringList{"PAUSED"});
        QCOMPARE(test::columnValues("SubscriptionCheck", "result"),
                 (QStringList{"CONTACTED", "FAILED", "CONTACTED"}));
    }

    // The sign-in reports success only once the member's membership is stored.
    void signInStoresTheMembershipFirst()
    {
        // The Account table is emptied so the sign-in below starts with no stored account.
        RecordStore::inDatabase(
            [](Database &db) { db.execute(QStringLiteral("DELETE FROM Account")); });
        // Hooks the membership refresh into sign-in; it is cleared again after settling so later
        // sign-ins run without it.
        SubscriptionService::installAsSignInMembershipRefresh();
        QStringList statusAtSignIn{"unset"};
        const auto promise = AccountService().authenticateWithCleartextPassword(
            test::ApiTestEnvironment::DemoEmail, test::ApiTestEnvironment::DemoPassword);
        // Reads the table at the moment the sign-in fulfils; the initial unset entry would remain
        // if this never ran.
        promise.then([&](const AccountPtr &) {
            statusAtSignIn = test::columnValues("Subscription", "status");
        });
        QVERIFY(test::settle(promise));
        AccountService::setMembershipRefresh({});
        QVERIFY(promise.isFulfilled());
        QCOMPARE(statusAtSignIn, QStringList{"ACTIVE"});
        QCOMPARE(m_server.requests(kDetailPath).size(), 1);
        QCOMPARE(test::columnValues("SubscriptionCheck", "result"), QStringList{"CONTACTED"});
    }

    // A stored membership counts only for the member it was fetched for. Sign-out keeps it, so
    // the same member signing back in keeps theirs when the refresh fails; another member's
    // sign-in removes it, with the notices of a removed membership.
    void membershipStaysWithItsMember_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<bool>("entitled");
        QTest::newRow("another member") << "lapsed@pulsetide.test"
                                        << "pulsetide-lapsed" << QStringList{} << false;
        QTest::newRow("the same member again")
            << test::ApiTestEnvironment::DemoEmail << test::ApiTestEnvironment::DemoPassword
            << QStringList{"501"} << true;
    }
    void membershipStaysWithItsMember()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QStringList, stored);
        QFETCH(bool, entitled);
        // The demo member signs in and out first, leaving membership 501 stored after sign-out.
        QVERIFY(test::settle(AccountService().authenticateWithCleartextPassword(
            test::ApiTestEnvironment::DemoEmail, test::ApiTestEnvironment::DemoPassword)));
        AccountService().signout();
        QCOMPARE(test::columnValues("Subscription", "identifier"), QStringList{"501"});

        // The refresh at the second sign-in fails once with a 500, so any change to the row comes
        // from whose membership it is, not from new data.
        m_server.script("GET", kDetailPath, {.status = 500, .body = "{}", .times = 1});
        const test::RecordNoticeLog log;
        const auto signIn = AccountService().authenticateWithCleartextPassword(email, password);
        QVERIFY(test::settle(signIn));
        QVERIFY(signIn.isFulfilled());

        QCOMPARE(test::columnValues("Subscription", "identifier"), stored);
        // Entitlement holds only when the kept row belongs to the member now signed in.
        QCOMPARE(AccountService().hasAccountAndValidSubscription(), entitled);
        const QStringList removal{"Delete:Subscription", "Any:Subscription"};
        // Removal notices appear only when another member signs in; the same member's row stays
        // with no notices.
        QCOMPARE(log.entriesFor("Subscription"), stored.isEmpty() ? removal : QStringList());
        QCOMPARE(test::columnValues("SubscriptionCheck", "result").last(),
                 QStringLiteral("FAILED"));
    }

    // The answer of a refresh asked for one member, arriving after another has signed in,
    // is not that member's membership.
    void membershipAnswerAfterAnotherMembersSignInIsDropped()
    {
        // The gate holds the detail reply until it is opened; the scope guard opens it on any exit
        // so a failed check never leaves the reply held.
        const auto gate = std::make_shared<ReplyGate>();
        const auto openGate = qScopeGuard([gate] { gate->open(); });
        m_server.script("GET", kDetailPath, {.heldBy = gate, .times = 1});
        const auto late = SubscriptionService().subscription();
        // Waits until the held request has reached the server, so it was asked for while the first
        // member was signed in.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requests(kDetailPath).size(), 1, 5000);

        AccountService().signout();
        QVERIFY(test::settle(AccountService().authenticateWithCleartextPassword(
            "lapsed@pulsetide.test", "pulsetide-lapsed")));
        // The other member's sign-in stores their membership, 502.
        QCOMPARE(test::columnValues("Subscription", "identifier"), QStringList{"502"});

        gate->open();
        QVERIFY(test::settle(late));
        // The late answer rejects and leaves 502 in place.
        QVERIFY(late.isRejected());
        QCOMPARE(test::columnValues("Subscription", "identifier"), QStringList{"502"});
        QVERIFY(!AccountService().hasAccountAndValidSubscription());
    }

private:
    BrandServer m_server;
    std::optional<test::ApiTestEnvironment> m_env;
};

QTEST_GUILESS_MAIN(TestMembershipRefresh)
#include "tst_membershiprefresh.moc"
