#include "Platform/Core/Dispatch.h"
#include "Support/TestSupport.h"

#include <QDir>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>

using namespace pt;

class TestDispatch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void serialQueueRunsInOrder()
    {
        DispatchQueue queue(QStringLiteral("test.serial"));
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
    void queueStartsItsThreadWithItsFirstBlock()
    {
        const auto threads = [] {
            return QDir(QStringLiteral("/proc/self/task"))
                .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                .size();
        };
        const auto before = threads();
        {
            DispatchQueue idle(QStringLiteral("test.idle"));
            idle.waitForQueued();
            QCOMPARE(threads(), before);
        }
        DispatchQueue queue(QStringLiteral("test.lazy"));
        std::atomic_bool ran{false};
        queue.async([&] {
            QThread::msleep(20);
            ran = true;
        });
        QCOMPARE(threads(), before + 1);
        queue.waitForQueued();
        QVERIFY(ran);
    }

    void syncRunsInlineOnItsOwnQueue()
    {
        DispatchQueue queue(QStringLiteral("test.inline"));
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
