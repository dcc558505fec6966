#include "Platform/Core/Dispatch.h"
#include "Support/TestSupport.h"

#include <QDir>
#include <QThread>

#include <array>
#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <memory>
#include <thread>

using namespace pt;

Q_DECLARE_METATYPE(pt::DispatchQueue::SyncBlocks)

class TestDispatch : public QObject
{
    Q_OBJECT

    // The threads of this process now.
    static qsizetype threads()
    {
        return QDir(QStringLiteral("/proc/self/task"))
            .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
            .size();
    }

    static void syncModes()
    {
        QTest::addColumn<DispatchQueue::SyncBlocks>("mode");
        QTest::newRow("sync on the worker") << DispatchQueue::SyncBlocks::OnWorker;
        QTest::newRow("sync on an idle caller") << DispatchQueue::SyncBlocks::OnCallerWhenIdle;
    }

private Q_SLOTS:
    void serialQueueRunsInOrder_data() { syncModes(); }
    void serialQueueRunsInOrder()
    {
        QFETCH(DispatchQueue::SyncBlocks, mode);
        DispatchQueue queue(QStringLiteral("test.serial"), mode);
        std::vector<int> seen;
        for (int i = 0; i < 100; ++i)
            queue.async([&seen, i] { seen.push_back(i); });
        queue.sync([] {});
        QCOMPARE(int(seen.size()), 100);
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
        QCOMPARE(queue.label(), QStringLiteral("test.serial"));
    }

    // The worker thread comes with the first block: a queue that never gets one makes no
    // thread and ends at once, and waiting on it starts nothing.
    void queueStartsItsThreadWithItsFirstBlock_data() { syncModes(); }
    void queueStartsItsThreadWithItsFirstBlock()
    {
        QFETCH(DispatchQueue::SyncBlocks, mode);
        const auto before = threads();
        {
            DispatchQueue idle(QStringLiteral("test.idle"), mode);
            idle.waitForQueued();
            QCOMPARE(threads(), before);
        }
        DispatchQueue queue(QStringLiteral("test.lazy"), mode);
        std::atomic_bool ran{false};
        queue.async([&] {
            QThread::msleep(20);
            ran = true;
        });
        QCOMPARE(threads(), before + 1);
        queue.waitForQueued();
        QVERIFY(ran);
    }

    // Asked to finish, every worker runs what is queued and ends while its queue lives on; a
    // later block, queued or synchronous, still runs, and waiting starts no thread for nothing.
    void finishedWorkersEndAndComeBackForLaterBlocks_data() { syncModes(); }
    void finishedWorkersEndAndComeBackForLaterBlocks()
    {
        QFETCH(DispatchQueue::SyncBlocks, mode);
        const auto before = threads();
        DispatchQueue first(QStringLiteral("test.finish1"), mode);
        DispatchQueue second(QStringLiteral("test.finish2"), mode);
        std::atomic_int ran{0};
        for (DispatchQueue *queue : {&first, &second}) {
            queue->async([&ran] {
                QThread::msleep(20);
                ++ran;
            });
            queue->async([&ran] { ++ran; });
        }
        QCOMPARE(threads(), before + 2);
        DispatchQueue::finishAllWorkers();
        QTRY_COMPARE(threads(), before);
        QCOMPARE(ran.load(), 4);
        first.waitForQueued();
        QCOMPARE(threads(), before);
        first.async([&ran] { ++ran; });
        std::thread caller([&] { second.sync([&ran] { ++ran; }); });
        caller.join();
        first.waitForQueued();
        QCOMPARE(ran.load(), 6);
    }

    void syncRunsInlineOnItsOwnQueue_data() { syncModes(); }
    void syncRunsInlineOnItsOwnQueue()
    {
        QFETCH(DispatchQueue::SyncBlocks, mode);
        DispatchQueue queue(QStringLiteral("test.inline"), mode);
        bool innerRan = false;
        bool onQueue = false;
        queue.sync([&] {
            onQueue = queue.isCurrent();
            queue.sync([&] { innerRan = true; }); // would deadlock if not inline
        });
        QVERIFY(onQueue);
        QVERIFY(innerRan);
        QVERIFY(!queue.isCurrent());
    }

    // Where a sync block from another thread runs on an idle queue; on the queue either way.
    void syncOnAnIdleQueue_data()
    {
        QTest::addColumn<DispatchQueue::SyncBlocks>("mode");
        QTest::addColumn<bool>("onCaller");
        QTest::newRow("on the worker") << DispatchQueue::SyncBlocks::OnWorker << false;
        QTest::newRow("on the caller") << DispatchQueue::SyncBlocks::OnCallerWhenIdle << true;
    }
    void syncOnAnIdleQueue()
    {
        QFETCH(DispatchQueue::SyncBlocks, mode);
        QFETCH(bool, onCaller);
        DispatchQueue queue(QStringLiteral("test.idle"), mode);
        queue.sync([] {}); // the worker has started and is idle
        std::thread::id ranOn;
        const DispatchQueue *current = nullptr;
        queue.sync([&] {
            ranOn = std::this_thread::get_id();
            current = DispatchQueue::current();
        });
        QCOMPARE(ranOn == std::this_thread::get_id(), onCaller);
        QCOMPARE(current, &queue);
        QVERIFY(DispatchQueue::current() == nullptr);
    }

    // Blocks of a queue never overlap, whoever runs them, and run in the order each caller gave
    // them: callers on several threads race the queue's own blocks for it.
    void blocksNeverOverlap_data() { syncModes(); }
    void blocksNeverOverlap()
    {
        QFETCH(DispatchQueue::SyncBlocks, mode);
        DispatchQueue queue(QStringLiteral("test.exclusive"), mode);
        constexpr int kThreads = 4;
        constexpr int kRounds = 500;
        std::atomic_int inside{0};
        std::atomic_bool overlapped{false};
        std::atomic_bool reordered{false};
        std::atomic_int ran{0};
        std::array<int, kThreads> lastQueued{}; // written only inside the queue's blocks
        const auto enter = [&] {
            if (inside.fetch_add(1) != 0)
                overlapped = true;
            for (int i = 0; i < 20; ++i)
                std::this_thread::yield();
        };
        const auto leave = [&] {
            inside.fetch_sub(1);
            ran.fetch_add(1);
        };
        std::vector<std::thread> callers;
        for (int t = 0; t < kThreads; ++t) {
            callers.emplace_back([&, t] {
                const bool queues = t % 2 == 0; // the others only wait, and so find it idle more
                for (int i = 1; i <= kRounds; ++i) {
                    if (queues) {
                        queue.async([&, t, i] {
                            enter();
                            lastQueued[t] = i;
                            leave();
                        });
                    }
                    queue.sync([&, t, i, queues] {
                        enter();
                        if (queues && lastQueued[t] != i) // the block queued just before is late
                            reordered = true;
                        leave();
                    });
                }
            });
        }
        for (std::thread &caller : callers)
            caller.join();
        queue.sync([] {});
        QVERIFY(!overlapped);
        QVERIFY(!reordered);
        QCOMPARE(ran.load(), kThreads * kRounds + kThreads / 2 * kRounds);
    }

    // Waiting on several queues at once returns only after what each held before the call has
    // run, starts no worker for a queue that never had a block, and skips the caller's own queue.
    void waitForQueuedOnSeveralQueues_data() { syncModes(); }
    void waitForQueuedOnSeveralQueues()
    {
        QFETCH(DispatchQueue::SyncBlocks, mode);
        DispatchQueue first(QStringLiteral("test.first"), mode);
        DispatchQueue second(QStringLiteral("test.second"), mode);
        DispatchQueue idle(QStringLiteral("test.idle"), mode);
        std::promise<void> gate;
        std::shared_future<void> opened = gate.get_future().share();
        std::atomic_int ran{0};
        for (DispatchQueue *queue : {&first, &second}) {
            queue->async([&] {
                opened.wait();
                ++ran;
            });
            queue->async([&] { ++ran; });
        }
        const auto before = threads();
        std::atomic_bool returned{false};
        std::thread waiter([&] {
            const std::array<DispatchQueue *, 4> queues{&first, nullptr, &idle, &second};
            DispatchQueue::waitForQueued(queues);
            returned = true;
        });
        QTest::qWait(30);
        QVERIFY(!returned);
        gate.set_value();
        waiter.join();
        QCOMPARE(ran.load(), 4);
        // The waiter's own thread is gone again; the idle queue made none.
        QCOMPARE(threads(), before);

        // From a block of one of the queues: its own queue is not waited for, the other is.
        std::promise<void> later;
        std::shared_future<void> laterOpened = later.get_future().share();
        std::atomic_bool otherRan{false};
        second.async([&] {
            laterOpened.wait();
            otherRan = true;
        });
        std::atomic_bool sawOther{false};
        first.async([&] {
            const std::array<DispatchQueue *, 2> queues{&first, &second};
            DispatchQueue::waitForQueued(queues);
            sawOther = otherRan.load();
        });
        later.set_value();
        first.sync([] {});
        QVERIFY(sawOther);
    }

    // A sync block waits for the blocks queued before it, even where it could run on its caller.
    void syncWaitsForEarlierBlocks()
    {
        DispatchQueue queue(QStringLiteral("test.order"),
                            DispatchQueue::SyncBlocks::OnCallerWhenIdle);
        std::promise<void> gate;
        std::shared_future<void> opened = gate.get_future().share();
        std::mutex seenMutex;
        std::vector<char> seen;
        const auto note = [&](char name) {
            std::lock_guard lock(seenMutex);
            seen.push_back(name);
        };
        queue.async([&] {
            opened.wait();
            note('a');
        });
        queue.async([&] { note('b'); });
        std::atomic_bool calling{false};
        std::thread caller([&] {
            calling = true;
            queue.sync([&] { note('c'); });
        });
        QTRY_VERIFY(calling.load());
        gate.set_value();
        caller.join();
        QCOMPARE(seen, (std::vector<char>{'a', 'b', 'c'}));
    }

    // A block that throws on its caller's thread hands the exception to the caller and leaves the
    // queue free for the next blocks.
    void throwingInlineBlockReleasesTheQueue()
    {
        DispatchQueue queue(QStringLiteral("test.throw"),
                            DispatchQueue::SyncBlocks::OnCallerWhenIdle);
        queue.sync([] {});
        bool thrown = false;
        try {
            queue.sync([] { throw std::runtime_error("failed"); });
        } catch (const std::runtime_error &) {
            thrown = true;
        }
        QVERIFY(thrown);
        QVERIFY(!queue.isCurrent());
        bool after = false;
        queue.async([&after] { after = true; });
        queue.sync([] {});
        QVERIFY(after);
    }

    void mainDispatchAndExecuteOnMainThread()
    {
        DispatchQueue queue(QStringLiteral("test.main"));
        std::atomic_bool ranOnMain{false};
        std::atomic_bool queuedOnMain{false};
        queue.async([&] {
            pt_executeOnMainThread([&] { ranOnMain = Dispatch::isMainThread(); });
            Dispatch::main([&] { queuedOnMain = Dispatch::isMainThread(); });
        });
        QTRY_VERIFY(ranOnMain);
        QTRY_VERIFY(queuedOnMain);

        bool inline_ = false;
        pt_executeOnMainThread([&] { inline_ = true; });
        QVERIFY(inline_); // already on main: ran at once
    }

    void delayedDispatchDiesWithContext()
    {
        bool fired = false;
        bool dropped = false;
        auto context = std::make_unique<QObject>();
        Dispatch::mainAfter(std::chrono::milliseconds(10), context.get(), [&] { dropped = true; });
        Dispatch::mainAfter(std::chrono::milliseconds(10), nullptr, [&] { fired = true; });
        test::spin(0);
        context.reset();
        QTRY_VERIFY(fired);
        test::spin(30);
        QVERIFY(!dropped);
    }

    void groupNotifiesOnMainWhenAllLeft()
    {
        DispatchGroup group;
        std::atomic_int done{0};
        bool notified = false;
        for (int i = 0; i < 4; ++i) {
            group.enter();
            Dispatch::global([&] {
                ++done;
                group.leave();
            });
        }
        group.notify([&] { notified = Dispatch::isMainThread() && done == 4; });
        QVERIFY(group.wait(std::chrono::seconds(5)));
        QTRY_VERIFY(notified);
    }

    // The waiter owns the group and frees it the moment its wait returns, while the thread
    // that left may still be inside leave(): the sanitizer builds catch any touch after that.
    void groupMayBeFreedAsSoonAsItsWaitReturns()
    {
        for (int round = 0; round < 200; ++round) {
            auto group = std::make_unique<DispatchGroup>();
            group->enter();
            std::thread leaver([raw = group.get()] { raw->leave(); });
            QVERIFY(group->wait(std::chrono::seconds(5)));
            group.reset();
            leaver.join();
        }
    }
};

QTEST_GUILESS_MAIN(TestDispatch)
#include "tst_dispatch.moc"
