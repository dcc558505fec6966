#include "Platform/Storage/RecordFieldMutex.h"

#include <QTest>
#include <atomic>
#include <thread>
#include <vector>

// The record field lock: the holder may take it again, nobody else gets in until the holder's
// last release, and it excludes under real contention.
class TestRecordFieldMutex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void holderMayTakeItAgainOthersWaitForTheLastRelease()
    {
        pt::RecordFieldMutex mutex;
        mutex.lock();
        mutex.lock();
        QVERIFY(mutex.try_lock());
        const auto otherThreadGetsIn = [&mutex] {
            bool got = false;
            std::thread other([&] {
                got = mutex.try_lock();
                if (got)
                    mutex.unlock();
            });
            other.join();
            return got;
        };
        mutex.unlock();
        QVERIFY(!otherThreadGetsIn());
        mutex.unlock();
        QVERIFY(!otherThreadGetsIn());
        mutex.unlock();
        QVERIFY(otherThreadGetsIn());
        // Released by its last holder, it is anybody's again, this thread's included.
        QVERIFY(mutex.try_lock());
        mutex.unlock();
    }

    void excludesOtherThreadsWhileNested()
    {
        pt::RecordFieldMutex mutex;
        long long counter = 0; // guarded by mutex
        std::atomic_bool overlapped{false};
        std::atomic_int inside{0};
        constexpr int kThreads = 4;
        constexpr int kRounds = 20000;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < kRounds; ++i) {
                    std::unique_lock outer(mutex);
                    std::unique_lock inner(mutex); // as an accessor under the layer's hold
                    if (inside.fetch_add(1) != 0)
                        overlapped = true;
                    ++counter;
                    inside.fetch_sub(1);
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        QVERIFY(!overlapped);
        QCOMPARE(counter, qint64(kThreads) * kRounds);
    }
};

QTEST_GUILESS_MAIN(TestRecordFieldMutex)
#include "tst_recordfieldmutex.moc"
