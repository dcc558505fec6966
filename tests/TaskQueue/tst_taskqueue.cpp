/*
 * Tests TaskQueue end to end: one task per name, batch enqueues in the foreground and in the
 * background, results deciding whether a task stays, retry waits with backoff, persistence across
 * reopening the file, the worker shared by all queues, the poll timer, and results the file cannot
 * record. Each test drives due times with a FakeClock and holds completions in a TaskRecorder
 * until it reports a result. Each test uses a fresh SQLite file in a per-test temporary folder.
 * QueueFile reaches that file on a second connection, to count rows, add triggers that refuse
 * writes, or hold the write lock. Handlers run on the shared worker thread, so waits use the QTRY
 * macros, which run the event loop while they poll.
 */
#include "Platform/Storage/TaskQueue/TaskQueue.h"
#include "Support/DiskFaults.h"
#include "Support/TestSupport.h"
#include "TaskQueue/TaskRecorder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <optional>
#include <set>
#include <sqlite3.h>
#include <stdexcept>

using namespace pt;
using namespace pt::test;
using namespace std::chrono_literals;

// QFETCH of a TaskResult column needs the type registered as a metatype.
Q_DECLARE_METATYPE(pt::TaskResult)

namespace {

// The 1000 ms minimum poll keeps the repeating timer slow, so tests move tasks with explicit
// poll() calls. The poll-timer test passes 10 ms instead.
std::unique_ptr<TaskQueue> openQueue(const QString &path, const FakeClock &clock,
                                     std::chrono::milliseconds minimumPoll = 1000ms)
{
    TaskQueue::Options options;
    options.path = path;
    options.clock = clock.clock();
    options.minimumPollInterval = minimumPoll;
    return std::make_unique<TaskQueue>(options);
}

// The queue's file through a connection of the test's own.
class QueueFile
{
public:
    explicit QueueFile(const QString &path)
    {
        // Opened without SQLITE_OPEN_CREATE, so the queue must have made the file first. The
        // 5-second busy timeout lets test statements wait out the queue's own writes instead of
        // failing with SQLITE_BUSY.
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~QueueFile() { sqlite3_close(m_db); }
    bool execute(const char *sql)
    {
        return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // Answers -1 when the query fails, for instance when there is no task table, and -1 never
    // equals an expected row count.
    int count()
    {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(m_db, "SELECT COUNT(*) FROM task", -1, &statement, nullptr);
        const int rows =
            sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
        sqlite3_finalize(statement);
        return rows;
    }

private:
    sqlite3 *m_db = nullptr;
};

// The name is copied into userInfo under "identifier", so a test can check that userInfo reaches
// the handler unchanged.
TaskRequest request(const QString &name, quint8 maxRetries = 10)
{
    TaskRequest r;
    r.name = name;
    r.userInfo = {{QStringLiteral("identifier"), name}};
    r.maxRetries = maxRetries;
    return r;
}

} // namespace

class TestTaskQueue : public QObject
{
    Q_OBJECT

private:
    // Each queue in a test gets its own file: q1.sqlite3, q2.sqlite3 and so on.
    QString freshPath() { return m_dir->filePath(QStringLiteral("q%1.sqlite3").arg(++m_files)); }

    std::unique_ptr<QTemporaryDir> m_dir;
    int m_files = 0;

private Q_SLOTS:
    // Runs before every test function and every data row. Replacing the folder deletes the
    // previous one and its files.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void oneTaskPerNameEvenWhileRunning()
    {
        FakeClock clock;
        TaskRecorder recorder;
        auto queue = openQueue(freshPath(), clock);
        QVERIFY(queue->isOpen());

        QCOMPARE(queue->enqueue(request(QStringLiteral("42"))), EnqueueResult::Added);
        QCOMPARE(queue->enqueue(request(QStringLiteral("42"))), EnqueueResult::AlreadyQueued);
        QCOMPARE(queue->count(), 1);

        queue->setHandler(recorder.handler());
        // The handler runs on the worker thread, so the start is awaited, not read at once.
        QTRY_COMPARE(recorder.startedCount(), 1);
        QCOMPARE(recorder.started(0).userInfo.value(QStringLiteral("identifier")).toString(),
                 QStringLiteral("42"));

        // Still running: it counts as queued and a second enqueue does nothing.
        QVERIFY(queue->hasTaskNamed(QStringLiteral("42")));
        QCOMPARE(queue->enqueue(request(QStringLiteral("42"))), EnqueueResult::AlreadyQueued);

        // The removal happens after the completion is handled, hence the QTRY.
        recorder.complete(TaskResult::Done);
        QTRY_VERIFY(!queue->hasTaskNamed(QStringLiteral("42")));
        QCOMPARE(queue->count(), 0);
        // Once done, the name may be queued again.
        QCOMPARE(queue->enqueue(request(QStringLiteral("42"))), EnqueueResult::Added);
        QTRY_COMPARE(recorder.startedCount(), 2);
        recorder.complete(TaskResult::Done);
        QTRY_COMPARE(queue->count(), 0);
    }

    // Many tasks queued at once: each answered as a single enqueue would be, all of them run.
    // In the background the caller gets no answer: the names it queued count as queued at once,
    // and a row the file refuses gives its name up again.
    void manyTasksAtOnce_data()
    {
        // `expected` holds one result per name in `names`. `run` is sorted, because the names that
        // start are sorted before they are compared.
        QTest::addColumn<bool>("inBackground");
        QTest::addColumn<QStringList>("queuedBefore");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<EnqueueResult>>("expected");
        QTest::addColumn<QStringList>("run");
        const auto added = EnqueueResult::Added, queued = EnqueueResult::AlreadyQueued,
                   failed = EnqueueResult::Failed;
        for (const bool inBackground : {false, true}) {
            const char *const how = inBackground ? ", in the background" : "";
            QTest::addRow("new, repeated and already queued%s", how)
                << inBackground << QStringList{"b"} << QStringList{"a", "b", "a", "c"}
                << QList<EnqueueResult>{added, queued, queued, added} << QStringList{"a", "b", "c"};
            // The file refuses one row: the others are still written.
            QTest::addRow("one refused%s", how)
                << inBackground << QStringList{} << QStringList{"a", "refused", "c"}
                << QList<EnqueueResult>{added, failed, added} << QStringList{"a", "c"};
            // A repeat of a refused name in the same batch is no more queued than the first.
            QTest::addRow("refused twice%s", how)
                << inBackground << QStringList{} << QStringList{"refused", "a", "refused"}
                << QList<EnqueueResult>{failed, added, failed} << QStringList{"a"};
            QTest::addRow("none%s", how) << inBackground << QStringList{} << QStringList{}
                                         << QList<EnqueueResult>{} << QStringList{};
        }
    }

    void manyTasksAtOnce()
    {
        QFETCH(bool, inBackground);
        QFETCH(QStringList, queuedBefore);
        QFETCH(QStringList, names);
        QFETCH(QList<EnqueueResult>, expected);
        QFETCH(QStringList, run);
        FakeClock clock;
        TaskRecorder recorder;
        const QString path = freshPath();
        auto queue = openQueue(path, clock);
        // The trigger fails only the insert of the row named 'refused', with the message SQLite
        // uses for a full disk. It can be created only after the queue has made the task table.
        QVERIFY(QueueFile(path).execute(
            "CREATE TRIGGER refuse BEFORE INSERT ON task WHEN NEW.name = 'refused' "
            "BEGIN SELECT RAISE(FAIL, 'database or disk is full'); END;"));
        // With "b" queued beforehand, the "b" in the batch answers AlreadyQueued.
        for (const QString &name : queuedBefore)
            QCOMPARE(queue->enqueue(request(name)), EnqueueResult::Added);

        QList<TaskRequest> requests;
        for (const QString &name : names)
            requests.append(request(name));
        if (inBackground) {
            queue->enqueueInBackground(requests);
            // No answers come back in the background, so the test checks that every name meant to
            // run counts as queued before the file has its row.
            for (const QString &name : run)
                QVERIFY2(queue->hasTaskNamed(name), qPrintable(name));
            // The background write has finished once the file holds exactly the rows meant to run;
            // only then is 'refused' expected to be given up.
            QTRY_COMPARE(QueueFile(path).count(), run.size());
            QTRY_VERIFY(!queue->hasTaskNamed(QStringLiteral("refused")));
        } else {
            QCOMPARE(queue->enqueueAll(requests), expected);
        }
        QCOMPARE(queue->count(), run.size());

        queue->setHandler(recorder.handler());
        QStringList started;
        // Each start is awaited before its completion is reported, since the worker runs one task
        // at a time. The start order is not checked.
        while (started.size() < run.size()) {
            QTRY_COMPARE(recorder.startedCount(), started.size() + 1);
            started.append(recorder.started(started.size()).name);
            recorder.complete(TaskResult::Done);
        }
        started.sort();
        QCOMPARE(started, run);
        QTRY_COMPARE(queue->count(), 0);
    }

    // Another connection holds the file's write lock, as a disk that takes its time would: a
    // background enqueue returns at once with its names queued, nothing runs before its row is
    // in the file, and the rows go in once the lock is free.
    void backgroundEnqueueWaitsForTheFileNotTheCaller()
    {
        FakeClock clock;
        TaskRecorder recorder;
        const QString path = freshPath();
        auto queue = openQueue(path, clock);
        queue->setHandler(recorder.handler());
        QueueFile locker(path);
        // BEGIN IMMEDIATE takes the write lock and keeps it until COMMIT, so the queue's
        // background insert has to wait.
        QVERIFY(locker.execute("BEGIN IMMEDIATE"));

        queue->enqueueInBackground({request(QStringLiteral("a")), request(QStringLiteral("b"))});
        QVERIFY(queue->hasTaskNamed(QStringLiteral("a")));
        QVERIFY(queue->hasTaskNamed(QStringLiteral("b")));
        QCOMPARE(queue->count(), 2);
        // Poll and a 50 ms spin give the worker a chance to start something. Nothing may start,
        // and the locker's connection still sees no rows.
        queue->poll();
        test::spin(50);
        QCOMPARE(recorder.startedCount(), 0);
        QCOMPARE(locker.count(), 0);

        QVERIFY(locker.execute("COMMIT"));
        // After COMMIT, both rows go in and the first task starts while both are still in the
        // file.
        QTRY_COMPARE(recorder.startedCount(), 1);
        QCOMPARE(QueueFile(path).count(), 2);
        recorder.complete(TaskResult::Done);
        QTRY_COMPARE(recorder.startedCount(), 2);
        recorder.complete(TaskResult::Done);
        QTRY_COMPARE(queue->count(), 0);
        QTRY_COMPARE(QueueFile(path).count(), 0);
    }

    void resultDecidesWhatStays_data()
    {
        QTest::addColumn<TaskResult>("result");
        QTest::addColumn<int>("maxRetries");
        QTest::addColumn<bool>("kept");

        // Done and Abandoned remove the task whatever its retries. Failed keeps it only while
        // retries remain: maxRetries 1 keeps it once, and 0 drops it.
        QTest::newRow("done removes") << TaskResult::Done << 10 << false;
        QTest::newRow("abandoned removes despite retries") << TaskResult::Abandoned << 10 << false;
        QTest::newRow("failed with retries left stays") << TaskResult::Failed << 1 << true;
        QTest::newRow("failed without retries is dropped") << TaskResult::Failed << 0 << false;
    }

    void resultDecidesWhatStays()
    {
        QFETCH(TaskResult, result);
        QFETCH(int, maxRetries);
        QFETCH(bool, kept);

        FakeClock clock;
        TaskRecorder recorder;
        auto queue = openQueue(freshPath(), clock);
        // With a 60 s interval and a clock that never moves, a retried task is not due again
        // during the test, so a second start would be an error.
        queue->setInterval(60s);
        queue->setHandler(recorder.handler());
        queue->enqueue(request(QStringLiteral("a"), quint8(maxRetries)));
        QTRY_COMPARE(recorder.startedCount(), 1);

        recorder.complete(result);
        QTRY_COMPARE(queue->hasTaskNamed(QStringLiteral("a")), kept);
        if (kept) {
            const auto task = queue->taskNamed(QStringLiteral("a"));
            QCOMPARE(task->retryCount, 1);
            QVERIFY(task->availableAt > clock.now()); // waits, does not spin
        }
        // Gives the worker time to start the task again, so the count of 1 below means something.
        test::spin(20);
        QCOMPARE(recorder.startedCount(), 1);
    }

    void failedTasksWaitLongerEachTime_data()
    {
        QTest::addColumn<int>("intervalSeconds");
        QTest::addColumn<bool>("backoffAllowed");
        QTest::addColumn<bool>("taskBacksOff");
        QTest::addColumn<QList<int>>("waitsSeconds");

        // 2^retries intervals, one second early.
        QTest::newRow("backoff") << 10 << true << true << QList<int>{9, 19, 39};
        QTest::newRow("queue forbids backoff") << 10 << false << true << QList<int>{10, 10, 10};
        QTest::newRow("task without backoff") << 10 << true << false << QList<int>{10, 10, 10};
        QTest::newRow("interval 0: due at once, never negative")
            << 0 << true << true << QList<int>{0, 0, 0};
    }

    void failedTasksWaitLongerEachTime()
    {
        QFETCH(int, intervalSeconds);
        QFETCH(bool, backoffAllowed);
        QFETCH(bool, taskBacksOff);
        QFETCH(QList<int>, waitsSeconds);

        FakeClock clock;
        TaskRecorder recorder;
        auto queue = openQueue(freshPath(), clock);
        queue->setInterval(std::chrono::seconds(intervalSeconds));
        queue->setBackoffAllowed(backoffAllowed);
        queue->setHandler(recorder.handler());
        // maxRetries equals the number of waits, so the task runs waits+1 times and the last
        // failure drops it.
        TaskRequest r = request(QStringLiteral("t"), quint8(waitsSeconds.size()));
        r.retryWithBackoff = taskBacksOff;
        queue->enqueue(r);

        for (int i = 0; i < waitsSeconds.size(); ++i) {
            QTRY_COMPARE(recorder.startedCount(), i + 1);
            QCOMPARE(recorder.started(i).retryCount, i);
            const QDateTime failedAt = clock.now();
            recorder.complete(TaskResult::Failed);
            QTRY_COMPARE(queue->taskNamed(QStringLiteral("t"))->retryCount, i + 1);
            const QDateTime due = queue->taskNamed(QStringLiteral("t"))->availableAt;
            // secsTo counts whole seconds between the report and the new due time.
            QCOMPARE(failedAt.secsTo(due), waitsSeconds.at(i));

            if (waitsSeconds.at(i) > 0) {
                // Not before it is due, even when polled.
                clock.set(due.addMSecs(-1));
                // One millisecond before the due time, an explicit poll must still not start the
                // task.
                queue->poll();
                test::spin(20);
                QCOMPARE(recorder.startedCount(), i + 1);
            }
            // At exactly the due time, the poll starts the next run, which the QTRY at the top of
            // the loop then awaits.
            clock.set(due);
            queue->poll();
        }
        // The last allowed retry fails too: the task is dropped.
        QTRY_COMPARE(recorder.startedCount(), waitsSeconds.size() + 1);
        recorder.complete(TaskResult::Failed);
        QTRY_VERIFY(!queue->hasTaskNamed(QStringLiteral("t")));
    }

    void throwingOrForgetfulHandlerCountsAsFailure_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("handler throws") << true;
        QTest::newRow("completion dropped unreported") << false;
    }

    void throwingOrForgetfulHandlerCountsAsFailure()
    {
        QFETCH(bool, throws);
        FakeClock clock;
        auto queue = openQueue(freshPath(), clock);
        queue->setInterval(60s);
        std::atomic_int runs{0};
        // The handler either throws or returns without calling its completion, which is then
        // dropped with the handler's parameter. Both cases must be recorded as a failure.
        queue->setHandler([&runs, throws](const Task &, TaskCompletion) {
            ++runs;
            if (throws)
                throw std::runtime_error("boom");
        });
        queue->enqueue(request(QStringLiteral("x"), 3));
        QTRY_COMPARE(runs.load(), 1);
        // The retry count rising to 1 shows the failure was recorded. The 60 s interval keeps the
        // task from running again.
        QTRY_COMPARE(queue->taskNamed(QStringLiteral("x"))->retryCount, 1);

        // The worker is free again: another queue's task still runs.
        TaskRecorder other;
        // The second queue shares the worker, so its task starting shows the worker was not left
        // stuck on the first handler.
        auto second = openQueue(freshPath(), clock);
        second->setHandler(other.handler());
        second->enqueue(request(QStringLiteral("y")));
        QTRY_COMPARE(other.startedCount(), 1);
        other.complete(TaskResult::Done);
        QTRY_COMPARE(second->count(), 0);
    }

    void tasksSurviveReopeningTheFile()
    {
        FakeClock clock;
        const QString path = freshPath();
        {
            auto queue = openQueue(path, clock);
            TaskRequest later = request(QStringLiteral("later"));
            // Due 5 s later. The clock stands still until the third block, so 'later' cannot run
            // before then.
            later.availableAt = clock.now().addSecs(5);
            later.userInfo = {{QStringLiteral("url"), QStringLiteral("http://127.0.0.1/a b.png")},
                              {QStringLiteral("n"), 7}};
            queue->enqueue(later);
            queue->enqueue(request(QStringLiteral("sooner")));
            queue->enqueue(request(QStringLiteral("gone")));
            // No handler installed: nothing has run when the queue goes away.
            QCOMPARE(queue->count(), 3);
        }
        {
            TaskRecorder recorder;
            auto queue = openQueue(path, clock);
            queue->setInterval(60s);
            queue->setHandler(recorder.handler());
            // 'sooner' and 'gone' are both due, and the test expects them in the order they were
            // enqueued.
            QTRY_COMPARE(recorder.startedCount(), 1);
            QCOMPARE(recorder.started(0).name, QStringLiteral("sooner"));
            recorder.complete(TaskResult::Done);
            QTRY_COMPARE(recorder.startedCount(), 2);
            QCOMPARE(recorder.started(1).name, QStringLiteral("gone"));
            // The failure's wait is written to the file, and the third block finds it there
            // without setting any interval.
            recorder.complete(TaskResult::Failed);
            QTRY_COMPARE(queue->taskNamed(QStringLiteral("gone"))->retryCount, 1);
        }
        {
            TaskRecorder recorder;
            auto queue = openQueue(path, clock);
            QCOMPARE(queue->count(), 2);
            QCOMPARE(queue->taskNamed(QStringLiteral("gone"))->retryCount, 1);
            // Five seconds make 'later' due, while 'gone' still waits out its 60 s.
            clock.advance(5s);
            queue->setHandler(recorder.handler());
            QTRY_COMPARE(recorder.startedCount(), 1);
            const Task later = recorder.started(0);
            QCOMPARE(later.name, QStringLiteral("later"));
            QCOMPARE(later.userInfo.value(QStringLiteral("url")).toString(),
                     QStringLiteral("http://127.0.0.1/a b.png"));
            QCOMPARE(later.userInfo.value(QStringLiteral("n")).toInt(), 7);
            recorder.complete(TaskResult::Done);
            // The retry keeps its count and its wait across the restart.
            clock.advance(60s);
            queue->poll();
            QTRY_COMPARE(recorder.startedCount(), 2);
            QCOMPARE(recorder.started(1).name, QStringLiteral("gone"));
            QCOMPARE(recorder.started(1).retryCount, 1);
            recorder.complete(TaskResult::Done);
            QTRY_COMPARE(queue->count(), 0);
        }
    }

    void removedFileStartsEmpty()
    {
        FakeClock clock;
        const QString path = freshPath();
        // The unnamed queue is destroyed at the end of this statement, closing the file before
        // removeFile runs.
        openQueue(path, clock)->enqueue(request(QStringLiteral("stale")));
        QVERIFY(TaskQueue::removeFile(path));
        QVERIFY(!QFile::exists(path));
        auto queue = openQueue(path, clock);
        QVERIFY(queue->isOpen());
        QCOMPARE(queue->count(), 0);
        QVERIFY(TaskQueue::removeFile(freshPath())); // nothing there is no failure
    }

    void queuesShareOneWorkerOneTaskAtATime()
    {
        FakeClock clock;
        std::atomic_int running{0};
        std::atomic_int mostAtOnce{0};
        std::atomic_int finished{0};
        std::mutex threadsMutex;
        std::set<QThread *> threads;
        auto handler = [&](const Task &, TaskCompletion completion) {
            {
                std::lock_guard lock(threadsMutex);
                threads.insert(QThread::currentThread());
            }
            // The compare-exchange loop raises mostAtOnce to the highest running count seen. On
            // failure, compare_exchange_weak reloads `seen`, and the loop ends once the stored
            // value is at least `now`.
            const int now = ++running;
            int seen = mostAtOnce.load();
            while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {
            }
            // Report later from another thread, as a network completion would.
            Dispatch::mainAfter(5ms, nullptr, [&, completion] {
                --running;
                ++finished;
                completion(TaskResult::Done);
            });
        };
        auto first = openQueue(freshPath(), clock);
        auto second = openQueue(freshPath(), clock);
        first->setHandler(handler);
        second->setHandler(handler);
        for (int i = 0; i < 4; ++i) {
            first->enqueue(request(QStringLiteral("first-%1").arg(i)));
            second->enqueue(request(QStringLiteral("second-%1").arg(i)));
        }
        // Eight is four tasks for each of the two queues.
        QTRY_COMPARE(finished.load(), 8);
        QCOMPARE(mostAtOnce.load(), 1);
        // Every handler ran on one thread, and it is not the test's thread.
        QCOMPARE(int(threads.size()), 1);
        QVERIFY(*threads.begin() != QThread::currentThread());
        QCOMPARE(first->count() + second->count(), 0);
    }

    void pollTimerPicksUpTasksWhenTheyFallDue()
    {
        FakeClock clock;
        TaskRecorder recorder;
        auto queue = openQueue(freshPath(), clock, 10ms);
        queue->setInterval(0ms);
        QCOMPARE(queue->pollPeriod(), 10ms); // an interval of 0 still waits between polls
        queue->setHandler(recorder.handler());
        TaskRequest r = request(QStringLiteral("due-later"));
        // An hour ahead, so the advance(1h) below makes the task due at exactly that moment.
        r.availableAt = clock.now().addSecs(3600);
        queue->enqueue(r);

        // 50 ms covers several 10 ms poll periods, and the task is still not due.
        test::spin(50);
        QCOMPARE(recorder.startedCount(), 0);
        clock.advance(1h);
        // No explicit poll: the repeating timer finds it.
        QTRY_COMPARE(recorder.startedCount(), 1);
        recorder.complete(TaskResult::Done);
        QTRY_COMPARE(queue->count(), 0);
    }

    // The queue's own file takes no writes (a full disk): a result it cannot record must not
    // leave the task due at once, or the worker takes it again and again and nothing else runs.
    void aResultTheStoreCannotRecordStillTakesEffect_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<TaskResult>("result");
        QTest::addColumn<int>("maxRetries");
        QTest::newRow("writes refused, failed with retries left")
            << "refused" << TaskResult::Failed << 3;
        QTest::newRow("writes refused, failed without retries")
            << "refused" << TaskResult::Failed << 0;
        QTest::newRow("writes refused, done") << "refused" << TaskResult::Done << 3;
        QTest::newRow("disk full, failed with retries left") << "full" << TaskResult::Failed << 3;
        QTest::newRow("disk full, abandoned") << "full" << TaskResult::Abandoned << 3;
    }
    void aResultTheStoreCannotRecordStillTakesEffect()
    {
        QFETCH(QString, fault);
        QFETCH(TaskResult, result);
        QFETCH(int, maxRetries);
        // Declared before the queue, so it is destroyed after it: the queue closes its file before
        // the tmpfs is detached.
        std::optional<SmallDisk> disk;
        QString path = freshPath();
        if (fault == QLatin1String("full")) {
            // A 1 MiB tmpfs in a subfolder. Without root the mount fails and the row is skipped
            // with the reason.
            disk.emplace(m_dir->filePath(QStringLiteral("disk")), 1024 * 1024);
            if (!disk->isMounted())
                QSKIP(qPrintable(disk->whyNot()));
            path = m_dir->filePath(QStringLiteral("disk/q.sqlite3"));
        }
        FakeClock clock;
        TaskRecorder recorder;
        auto queue = openQueue(path, clock);
        queue->setInterval(60s);
        QCOMPARE(queue->enqueue(request(QStringLiteral("stuck"), quint8(maxRetries))),
                 EnqueueResult::Added);
        QCOMPARE(queue->enqueue(request(QStringLiteral("other"))), EnqueueResult::Added);
        queue->setHandler(recorder.handler());
        QTRY_COMPARE(recorder.startedCount(), 1);
        QCOMPARE(recorder.started(0).name, QStringLiteral("stuck"));

        if (disk) {
            // fill() with no room left makes every write the queue tries afterwards fail.
            QVERIFY(disk->fill());
        } else {
            // Updates and deletes are refused, so no result can be written, while inserts still go
            // in.
            QVERIFY(QueueFile(path).execute(
                "CREATE TRIGGER no_update BEFORE UPDATE ON task "
                "BEGIN SELECT RAISE(FAIL, 'database or disk is full'); END;"
                "CREATE TRIGGER no_delete BEFORE DELETE ON task "
                "BEGIN SELECT RAISE(FAIL, 'database or disk is full'); END;"));
        }
        // The retry wait is measured from this moment: 60 s with backoff at retry 1, less one
        // second, gives the 59 checked below.
        const QDateTime reportedAt = clock.now();
        recorder.complete(result);

        // The other task runs next, and after it nothing: neither is due any more.
        QTRY_COMPARE(recorder.startedCount(), 2);
        QCOMPARE(recorder.started(1).name, QStringLiteral("other"));
        recorder.complete(TaskResult::Done);
        QTRY_VERIFY(!queue->hasTaskNamed(QStringLiteral("other")));
        // Poll and a 100 ms spin: neither task starts again, although the file still holds both
        // rows because their deletes and updates were refused.
        queue->poll();
        test::spin(100);
        QCOMPARE(recorder.startedCount(), 2);
        QCOMPARE(QueueFile(path).count(), 2); // the file still holds both rows

        // Only a failure with retries left keeps 'stuck'. Done, Abandoned, or a failure with
        // maxRetries 0 leave it finished in memory.
        const bool retried = result == TaskResult::Failed && maxRetries > 0;
        QCOMPARE(queue->hasTaskNamed(QStringLiteral("stuck")), retried);
        QCOMPARE(queue->count(), retried ? 1 : 0);
        if (retried) {
            // It waits as a recorded failure would, and comes back with its count.
            const auto task = queue->taskNamed(QStringLiteral("stuck"));
            QCOMPARE(task->retryCount, 1);
            QCOMPARE(reportedAt.secsTo(task->availableAt), 59);
            clock.set(task->availableAt);
            queue->poll();
            QTRY_COMPARE(recorder.startedCount(), 3);
            QCOMPARE(recorder.started(2).name, QStringLiteral("stuck"));
            QCOMPARE(recorder.started(2).retryCount, 1);
            recorder.complete(TaskResult::Done);
            QTRY_VERIFY(!queue->hasTaskNamed(QStringLiteral("stuck")));
        }
        // A finished name cannot come back while its row is still in the file.
        QCOMPARE(queue->enqueue(request(QStringLiteral("other"))), EnqueueResult::Failed);

        // Once the file takes writes again, what the queue kept in memory reaches it.
        if (disk)
            disk->makeRoom();
        else
            QVERIFY(QueueFile(path).execute("DROP TRIGGER no_update; DROP TRIGGER no_delete;"));
        // Once the file takes writes again, a poll makes the queue write what it kept in memory,
        // and the row count falls to 0.
        queue->poll();
        QTRY_COMPARE(QueueFile(path).count(), 0);
        QCOMPARE(queue->enqueue(request(QStringLiteral("other"))), EnqueueResult::Added);
        // Three starts ('stuck', 'other', 'other' again) without the retry, four with it.
        QTRY_COMPARE(recorder.startedCount(), retried ? 4 : 3);
        recorder.complete(TaskResult::Done);
        QTRY_COMPARE(queue->count(), 0);
    }

    void unopenableFileFailsLoudly()
    {
        FakeClock clock;
        // The parent folders do not exist and are not created, so opening fails.
        auto queue = openQueue(m_dir->filePath(QStringLiteral("missing/dir/q.sqlite3")), clock);
        QVERIFY(!queue->isOpen());
        QVERIFY(queue->openError().has_value());
        QCOMPARE(queue->enqueue(request(QStringLiteral("a"))), EnqueueResult::Failed);
        QVERIFY(!queue->hasTaskNamed(QStringLiteral("a")));
    }

    // Last: it stops the worker every queue of the process shares, for good.
    void stoppingWaitsForTheRunningHandlerAndStartsNoMore()
    {
        FakeClock clock;
        auto queue = openQueue(freshPath(), clock);
        std::atomic_bool entered{false}, returned{false};
        std::atomic_int runs{0};
        queue->setHandler([&](const Task &, TaskCompletion completion) {
            ++runs;
            entered = true;
            // Work a handler does before it hands its result over, as a detail fetch does.
            QThread::msleep(300);
            returned = true;
            completion(TaskResult::Done);
        });
        QCOMPARE(queue->enqueue(request(QStringLiteral("running"))), EnqueueResult::Added);
        QTRY_VERIFY(entered);

        // stopAll() is expected to block until the running handler returns, so `returned` is
        // already true here.
        TaskQueue::stopAll();
        QVERIFY(returned);
        QCOMPARE(queue->enqueue(request(QStringLiteral("later"))), EnqueueResult::Added);
        queue->poll();
        // 200 ms of event processing after a poll, and the stopped worker must start nothing.
        QTest::qWait(200);
        QCOMPARE(runs.load(), 1);
        QVERIFY(queue->hasTaskNamed(QStringLiteral("later"))); // kept for the next run
    }
};

QTEST_GUILESS_MAIN(TestTaskQueue)
#include "tst_taskqueue.moc"
