/*
 * Checks when AccountService().hasAccountAndValidSubscription() reports an entitled member, over a
 * table of membership statuses crossed with signed-in and signed-out accounts. Each row gets a
 * fresh ApiTestEnvironment around a brand server started once. It stores an account with or
 * without a token, optionally stores a membership, then asks the service. A separate test stores a
 * membership with no account at all.
 */
#include "Api/ApiTestEnvironment.h"
#include "Services/Account/AccountService.h"
#include "Services/Account/Subscription/Subscription.h"

using namespace pt;
using Env = pt::test::ApiTestEnvironment;

namespace {

void storeMembership(const QString &status)
{
    auto membership = RecordStore::make<Subscription>();
    membership->setIdentifier(QStringLiteral("501"));
    membership->setStatus(status);
    // Expiry lies after the stored server time, so within these rows only the status differs.
    membership->setExpiry(QDateTime::fromSecsSinceEpoch(1'900'000'000, Qt::UTC));
    membership->setServerTime(QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
    // A failed QCOMPARE here returns from this helper only; QtTest still marks the running row as
    // failed.
    QCOMPARE(RecordStore::save(membership), SaveResult::Succeeded);
}

} // namespace

// The one entitlement question: a signed-in member whose stored membership allows access.
class TestEntitlement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.start()); }
    // Each row gets its own environment, torn down in cleanup, so stored records never carry into
    // the next row.
    void init() { m_env.emplace(m_server); }
    void cleanup() { m_env.reset(); }

    void entitlement_data()
    {
        QTest::addColumn<QString>("status"); // empty: no membership stored
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("entitled");

        const QStringList allowing{"ACTIVE", "PAYMENT_FAILED", "PENDING_CANCEL", "PENDING_PAUSE",
                                   "TRIAL"};
        // Lower-case "active" is expected to be refused, so the status match is case sensitive.
        const QStringList denying{"ARCHIVED", "CANCELLED", "EXPIRED", "INVITED",
                                  "NEW",      "PAUSED",    "UNKNOWN", "active"};
        for (const QString &status : allowing) {
            QTest::addRow("%s, signed in", qPrintable(status)) << status << true << true;
            QTest::addRow("%s, signed out", qPrintable(status)) << status << false << false;
        }
        for (const QString &status : denying)
            QTest::addRow("%s, signed in", qPrintable(status)) << status << true << false;
        QTest::newRow("no membership, signed in") << QString() << true << false;
    }
    void entitlement()
    {
        QFETCH(QString, status);
        QFETCH(bool, signedIn);
        QFETCH(bool, entitled);

        // Without a token the account counts as signed out; identifier and email stay the same.
        QVERIFY(Env::storeAccount(QStringLiteral("1001"), Env::DemoEmail,
                                  signedIn ? std::optional(Env::DemoToken) : std::nullopt));
        if (!status.isEmpty())
            storeMembership(status);
        QCOMPARE(AccountService().hasAccountAndValidSubscription(), entitled);
    }

    void noAccountIsNeverEntitled()
    {
        storeMembership(QStringLiteral("ACTIVE"));
        QVERIFY(!AccountService().hasAccountAndValidSubscription());
    }

private:
    brandserver::BrandServer m_server;
    std::optional<test::ApiTestEnvironment> m_env;
};

QTEST_MAIN(TestEntitlement)
#include "tst_entitlement.moc"
