/*
 * Tests RateLimiter::execute, which runs a block under a name only when the given number of
 * seconds has passed since the name's last run, and returns whether it ran. setClock swaps in a
 * lambda over a local millisecond counter, so each test sets the time by assigning to now. Names
 * are tracked apart and reset forgets one of them. Limits arrive as doubles, including infinity,
 * NaN and negatives, and the block may call execute again.
 */
#include "Platform/Core/RateLimiter.h"
#include "Support/TestSupport.h"

#include <limits>

using namespace pt;

class TestRateLimiter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Attempts under one name at the given clock times (ms) with a 60 s limit.
    void limitsRunsUnderOneName_data()
    {
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<QList<bool>>("ran");
        QTest::newRow("first run always") << QList<qint64>{0} << QList<bool>{true};
        // 59999 ms is 1 ms short of 60 s, so the second attempt is declined.
        QTest::newRow("within the limit") << QList<qint64>{0, 59999} << QList<bool>{true, false};
        // At exactly 60000 ms the second run is allowed: the limit counts as passed when equal.
        QTest::newRow("exactly at the limit") << QList<qint64>{0, 60000} << QList<bool>{true, true};
        // A declined attempt does not restart the window.
        QTest::newRow("declined does not count")
            << QList<qint64>{0, 30000, 60000, 90000} << QList<bool>{true, false, true, false};
    }
    void limitsRunsUnderOneName()
    {
        QFETCH(QList<qint64>, times);
        QFETCH(QList<bool>, ran);
        RateLimiter limiter;
        qint64 now = 0;
        limiter.setClock([&now] { return now; });
        for (int i = 0; i < times.size(); ++i) {
            // Row times are relative; the 1000000 offset turns row time 59999 into clock 1059999.
            now = 1000000 + times.at(i);
            int runs = 0;
            const bool answered = limiter.execute(QStringLiteral("EssentialsSyncService_sync"), 60,
                                                  [&runs] { ++runs; });
            QCOMPARE(answered, ran.at(i));
            // The block runs exactly when execute answers true, never on a declined attempt.
            QCOMPARE(runs, ran.at(i) ? 1 : 0);
        }
    }

    void namesAreIndependentAndResettable()
    {
        RateLimiter limiter;
        qint64 now = 0;
        limiter.setClock([&now] { return now; });
        // An empty block still counts as a run, so the next call for "a" is declined.
        QVERIFY(limiter.execute(QStringLiteral("a"), 10, {}));
        QVERIFY(limiter.execute(QStringLiteral("b"), 10, {}));
        QVERIFY(!limiter.execute(QStringLiteral("a"), 10, {}));
        limiter.reset(QStringLiteral("a"));
        QVERIFY(limiter.execute(QStringLiteral("a"), 10, {}));
        // The clock never moves, so "b" is still inside its 10 s, and resetting "a" left it alone.
        QVERIFY(!limiter.execute(QStringLiteral("b"), 10, {}));
    }

    // Limits come from settings: one past the milliseconds a 64-bit count holds never expires,
    // one that is no number never holds.
    void limitsBeyondTheRange_data()
    {
        QTest::addColumn<double>("limitSeconds");
        QTest::addColumn<bool>("secondRuns");
        // 9.3e18 s is 9.3e21 ms, beyond the largest qint64 (about 9.22e18), so the second attempt
        // must be declined rather than wrap.
        QTest::newRow("9.3e18 s") << 9.3e18 << false;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << false;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << true;
        // A negative limit has always passed, so the second attempt runs.
        QTest::newRow("negative") << -1e300 << true;
    }
    void limitsBeyondTheRange()
    {
        QFETCH(double, limitSeconds);
        RateLimiter limiter;
        qint64 now = 1000;
        limiter.setClock([&now] { return now; });
        QVERIFY(limiter.execute(QStringLiteral("s"), limitSeconds, {}));
        // Half the largest qint64 is a far-off time that still leaves room for adding to it
        // without overflow.
        now = std::numeric_limits<qint64>::max() / 2;
        QTEST(limiter.execute(QStringLiteral("s"), limitSeconds, {}), "secondRuns");
    }

    // The block may call back into the limiter (a sync that starts another sync).
    void blockRunsOutsideTheLock()
    {
        RateLimiter limiter;
        bool inner = false;
        QVERIFY(limiter.execute(QStringLiteral("outer"), 10, [&] {
            // A different name, so the inner call isn't declined by the outer's limit; if a
            // non-recursive lock were held while the block ran, this call would never return.
            inner = limiter.execute(QStringLiteral("inner"), 10, {});
        }));
        QVERIFY(inner);
    }
};

QTEST_GUILESS_MAIN(TestRateLimiter)
#include "tst_ratelimiter.moc"
