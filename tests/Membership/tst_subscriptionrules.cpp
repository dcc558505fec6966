/*
 * Checks how SubscriptionRules turns the server's subscription status text into a numbered state,
 * and whether a subscription with that status is granted access. A table-driven test runs both
 * calls on each status text. Each known name must map to its own number, and any other text must
 * map to 0 while logging one critical "Unexpected SubscriptionState" line per call. Two short
 * tests cover a missing text, which logs "(null)", and a null subscription, which is denied.
 */
#include "Platform/Storage/RecordStore.h"
#include "Services/Account/Subscription/SubscriptionRules.h"

#include <QTest>

namespace {

SubscriptionPtr withStatus(const QString &status)
{
    // Builds a subscription that holds only the given status, so allowAccessForSubscription judges
    // the same text that subscriptionStateFromString is given directly.
    auto subscription = pt::RecordStore::make<Subscription>();
    subscription->setStatus(status);
    return subscription;
}

} // namespace

class TestSubscriptionRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every state the server names, and the texts it is not known to send.
    void entitlementByState_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("access");
        QTest::addColumn<bool>("unexpected");

        QTest::newRow("ACTIVE") << "ACTIVE" << 1 << true << false;
        QTest::newRow("ARCHIVED") << "ARCHIVED" << 2 << false << false;
        QTest::newRow("CANCELLED") << "CANCELLED" << 3 << false << false;
        QTest::newRow("EXPIRED") << "EXPIRED" << 4 << false << false;
        QTest::newRow("INVITED") << "INVITED" << 5 << false << false;
        QTest::newRow("NEW") << "NEW" << 6 << false << false;
        QTest::newRow("PAUSED") << "PAUSED" << 7 << false << false;
        QTest::newRow("PAYMENT_FAILED") << "PAYMENT_FAILED" << 8 << true << false;
        QTest::newRow("PENDING_CANCEL") << "PENDING_CANCEL" << 9 << true << false;
        QTest::newRow("PENDING_PAUSE") << "PENDING_PAUSE" << 10 << true << false;
        QTest::newRow("TRIAL") << "TRIAL" << 11 << true << false;
        QTest::newRow("UNKNOWN") << "UNKNOWN" << 0 << false << false;
        // From here on each row expects state 0, the same number UNKNOWN gets, but unlike UNKNOWN
        // it also expects the critical log: "Active" shows the match is case-sensitive, and "
        // ACTIVE" shows no trimming is done.
        QTest::newRow("case differs") << "Active" << 0 << false << true;
        QTest::newRow("padded") << " ACTIVE" << 0 << false << true;
        QTest::newRow("other text") << "GOLD" << 0 << false << true;
        QTest::newRow("empty") << "" << 0 << false << true;
    }
    void entitlementByState()
    {
        QFETCH(QString, status);
        QFETCH(int, state);
        QFETCH(bool, access);
        QFETCH(bool, unexpected);

        // Asked twice below: once for the number, once for access.
        const QString line = QStringLiteral("Unexpected SubscriptionState %1").arg(status);
        // Each ignoreMessage absorbs one matching message and must be set up before the call that
        // logs it, so two are needed for the two calls below. QTest also fails the test if an
        // ignored message never arrives.
        if (unexpected) {
            QTest::ignoreMessage(QtCriticalMsg, qPrintable(line));
            QTest::ignoreMessage(QtCriticalMsg, qPrintable(line));
        }
        // The enum is cast to int so the table can hold plain numbers; for example "PENDING_PAUSE"
        // must give 10.
        QCOMPARE(int(SubscriptionRules::subscriptionStateFromString(status)), state);
        QCOMPARE(SubscriptionRules::allowAccessForSubscription(withStatus(status)), access);
    }

    void noTextIsUnexpected()
    {
        QTest::ignoreMessage(QtCriticalMsg, "Unexpected SubscriptionState (null)");
        QCOMPARE(SubscriptionRules::subscriptionStateFromString(std::nullopt),
                 SubscriptionRules::Unknown);
    }

    void noMembershipDenies() { QVERIFY(!SubscriptionRules::allowAccessForSubscription(nullptr)); }
};

QTEST_GUILESS_MAIN(TestSubscriptionRules)
#include "tst_subscriptionrules.moc"
