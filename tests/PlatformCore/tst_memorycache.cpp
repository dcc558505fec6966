#include "Platform/Core/MemoryCache.h"
#include "Support/TestSupport.h"

#include <thread>
#include <vector>

using namespace pt;

using Cache = MemoryCache<QString, int>;

class TestMemoryCache : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void countLimitEvictsLeastRecentlyUsed()
    {
        Cache cache({.limits = {.count = 2}});
        cache.insert(QStringLiteral("a"), 1);
        cache.insert(QStringLiteral("b"), 2);
        QCOMPARE(cache.object(QStringLiteral("a")), 1); // touches "a": "b" is now the oldest
        cache.insert(QStringLiteral("c"), 3);
        QCOMPARE(cache.count(), 2);
        QVERIFY(cache.contains(QStringLiteral("a")));
        QVERIFY(!cache.contains(QStringLiteral("b")));
        QVERIFY(cache.contains(QStringLiteral("c")));
    }

    void costLimitAndReplacementKeepTheTotalRight()
    {
        Cache cache({.limits = {.totalCost = 10}});
        cache.insert(QStringLiteral("a"), 1, 4);
        cache.insert(QStringLiteral("b"), 2, 4);
        cache.insert(QStringLiteral("a"), 10, 6); // replaces, so the old cost must go
        QCOMPARE(cache.totalCost(), qint64(10));
        QCOMPARE(cache.object(QStringLiteral("a")), 10);
        cache.insert(QStringLiteral("c"), 3, 5); // over the limit: oldest ("b") then "a" go
        QCOMPARE(cache.totalCost(), qint64(5));
        QCOMPARE(cache.object(QStringLiteral("c")), 3);
        QVERIFY(!cache.object(QStringLiteral("a")));
        cache.remove(QStringLiteral("c"));
        QCOMPARE(cache.totalCost(), qint64(0));
    }

    void limitSetLaterEvictsByTheUseBeforeIt()
    {
        // Without a limit no order is kept as entries go in; a limit set later must still see
        // which entries were used last, replacements and lookups included.
        Cache cache;
        for (const char *key : {"a", "b", "c", "d"})
            cache.insert(QString::fromLatin1(key), 1);
        QCOMPARE(cache.object(QStringLiteral("a")), 1);
        cache.insert(QStringLiteral("b"), 2); // a replacement is a use
        cache.setLimits({.count = 2});
        QCOMPARE(cache.count(), 2);
        QVERIFY(cache.contains(QStringLiteral("a")));
        QVERIFY(cache.contains(QStringLiteral("b")));

        cache.insert(QStringLiteral("e"), 5); // "a" is now the oldest
        QVERIFY(!cache.contains(QStringLiteral("a")));
        QVERIFY(cache.contains(QStringLiteral("b")));

        cache.setLimits({}); // unlimited again: nothing goes by age
        for (int i = 0; i < 10; ++i)
            cache.insert(QString::number(i), i);
        QCOMPARE(cache.count(), 12);
        cache.setLimits({.count = 11}); // the least recently used, "b", goes first
        QVERIFY(!cache.contains(QStringLiteral("b")));
        QVERIFY(cache.contains(QStringLiteral("e")));
    }

    void aKeyWithItsHashIsTheSameKey()
    {
        // A caller that hands the key with its hash reaches the entries of the plain key, and
        // the other way round: replacement, cost, use order and removal alike.
        using Key = HashedKey<QString>;
        Cache cache({.limits = {.count = 2, .totalCost = 10}});
        cache.insert(Key(QStringLiteral("a")), 1, 4);
        cache.insert(QStringLiteral("b"), 2, 4);
        QCOMPARE(cache.object(QStringLiteral("a")), 1);
        cache.insert(Key(QStringLiteral("b")), 20, 5); // replaces the plain key's entry
        QCOMPARE(cache.count(), 2);
        QCOMPARE(cache.totalCost(), qint64(9));
        QCOMPARE(cache.object(QStringLiteral("b")), 20); // "a" is now the oldest
        cache.insert(Key(QStringLiteral("c")), 3, 1);
        QVERIFY(!cache.contains(QStringLiteral("a")));
        cache.remove(Key(QStringLiteral("b")));
        cache.remove(QStringLiteral("c"));
        QCOMPARE(cache.count(), 0);
        QCOMPARE(cache.totalCost(), qint64(0));
    }

    void memoryWarningEmptiesOnlyCachesThatAskForIt()
    {
        Cache clearing({.limits = {}, .clearOnMemoryWarning = true});
        Cache keeping;
        clearing.insert(QStringLiteral("class_1"), 1);
        keeping.insert(QStringLiteral("routine_1"), 1);
        int observed = 0;
        const auto token = NotificationCenter::defaultCenter().addObserver(
            MemoryWarning::notificationName, [&observed](const Notification &) { ++observed; });

        MemoryWarning::post();

        QCOMPARE(observed, 1);
        QCOMPARE(clearing.count(), 0);
        QCOMPARE(keeping.count(), 1);
    }

    void memoryPressureEmptiesEveryLiveCache()
    {
        Cache first;
        auto second = std::make_unique<Cache>();
        first.insert(QStringLiteral("a"), 1);
        second->insert(QStringLiteral("b"), 2);
        second.reset(); // a destroyed cache must be out of the pressure registry
        MemoryPressure::purgeAll();
        QCOMPARE(first.count(), 0);
    }

    void concurrentUseKeepsLimits()
    {
        Cache cache({.limits = {.count = 50}});
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&cache, t] {
                for (int i = 0; i < 2000; ++i) {
                    const QString key = QString::number((t * 7919 + i) % 300);
                    cache.insert(key, i, 1);
                    (void)cache.object(QString::number(i % 300));
                    if (i % 97 == 0)
                        MemoryPressure::purgeAll();
                }
            });
        }
        for (auto &thread : threads)
            thread.join();
        QVERIFY(cache.count() <= 50);
        QCOMPARE(cache.totalCost(), qint64(cache.count()));
    }
};

QTEST_GUILESS_MAIN(TestMemoryCache)
#include "tst_memorycache.moc"
