/*
 * Tests Promise by checking that the executor body runs inside the constructor, while then,
 * catchError and finally continuations run later on the main thread. That holds even when the
 * promise is already settled or is settled from a worker DispatchQueue. pending() yields resolvers
 * where the first fulfil or reject wins, and chain feeds a value into a step that returns another
 * promise and skips the step on rejection. The last test has continuations capture a shared_ptr
 * sentinel and watches it through a weak_ptr, showing that a promise no one can settle frees its
 * continuations.
 */
#include "Platform/Core/Promise.h"
#include "Support/TestSupport.h"

using namespace pt;

class TestPromise : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bodyRunsAtOnceContinuationsLaterOnMain()
    {
        bool bodyRan = false;
        bool thenRan = false;
        // The executor receives fulfil and reject; the unused second parameter is left unnamed as
        // auto.
        Promise<int> p([&](auto fulfil, auto) {
            bodyRan = true;
            fulfil(7);
        });
        QVERIFY(bodyRan);
        p.then([&](int v) { thenRan = (v == 7) && Dispatch::isMainThread(); });
        // then on an already fulfilled promise still posts its callback instead of calling it
        // here.
        QVERIFY(!thenRan); // never inline, even when already settled
        // p is already settled, so the wait matters only because it lets the posted continuation
        // run before thenRan is checked.
        QVERIFY(test::waitForSettled(p));
        QVERIFY(thenRan);
    }

    void firstOutcomeWins()
    {
        auto d = Promise<int>::pending();
        // The first outcome sticks: the later reject and fulfil(2) are ignored, so the value read
        // below is 1, not 2.
        d.fulfil(1);
        d.reject(Error{QStringLiteral("x"), 1, {}});
        d.fulfil(2);
        QVERIFY(d.promise.isFulfilled());
        QCOMPARE(*d.promise.value(), 1);

        auto r = Promise<void>::pending();
        // reject() with no argument leaves error() an empty optional; the later fulfil() cannot
        // undo it.
        r.reject();
        r.fulfil();
        QVERIFY(r.promise.isRejected());
        QVERIFY(!r.promise.error().has_value()); // rejected with nothing
    }

    void continuationsFromAWorkerSettleOnMain()
    {
        DispatchQueue worker(QStringLiteral("test.worker"));
        auto d = Promise<QString>::pending();
        QString seen;
        bool caught = false, finished = false, finallyOnMain = false;
        // catchError and finally hang off the promise then returns; a fulfilled value skips
        // catchError but still reaches finally.
        d.promise.then([&](const QString &v) { seen = v; })
            .catchError([&](const std::optional<Error> &) { caught = true; })
            .finally([&] {
                finished = true;
                finallyOnMain = Dispatch::isMainThread();
            });
        // The resolver is copied into the worker's lambda, so it outlives this statement;
        // QTRY_VERIFY keeps the event loop turning until finally has run.
        worker.async([fulfil = d.fulfil] { fulfil(QStringLiteral("done")); });
        QTRY_VERIFY(finished);
        QCOMPARE(seen, QStringLiteral("done"));
        QVERIFY(!caught);
        QVERIFY(finallyOnMain);
    }

    void rejectionCarriesTheError()
    {
        Promise<void> p([](auto, auto reject) { reject(Error{QStringLiteral("http"), 500, QStringLiteral("boom")}); });
        std::optional<Error> seen;
        bool thenRan = false;
        // A rejection skips then's callback and passes the error on to the promise then returns,
        // where catchError receives it.
        p.then([&] { thenRan = true; }).catchError([&](const std::optional<Error> &e) { seen = e; });
        QVERIFY(test::waitForSettled(p));
        // catchError sits one hop further down than p, so the loop is spun again to let that
        // second continuation run.
        test::spin();
        QVERIFY(!thenRan);
        QVERIFY(seen.has_value());
        QCOMPARE(seen->code, 500);
    }

    void chainPassesValuesAndRejections()
    {
        // The step gets 2 and returns a promise of 2 * 21 = 42, formatted as "42"; chained takes
        // that promise's type and value.
        auto chained = Promise<int>::fulfilled(2).chain(
            [](int v) { return Promise<QString>::fulfilled(QString::number(v * 21)); });
        QVERIFY(test::waitForSettled(chained));
        QCOMPARE(*chained.value(), QStringLiteral("42"));

        bool stepRan = false;
        // The input is rejected, so the step never runs, and failed, a Promise<void>, carries the
        // same error with code 3.
        auto failed = Promise<int>::rejected(Error{QStringLiteral("a"), 3, {}}).chain([&](int) {
            stepRan = true;
            return Promise<void>::fulfilled();
        });
        QVERIFY(test::waitForSettled(failed));
        QVERIFY(!stepRan);
        QVERIFY(failed.isRejected());
        QCOMPARE(failed.error()->code, 3);
    }

    // A promise nobody can settle any more goes with its continuations: its resolvers were
    // dropped, or the hop that would have settled it was (as at the application's end, when
    // the main thread's queue is dropped unrun).
    void anUnsettleablePromiseIsFreedWithItsContinuations_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("resolvers dropped") << QStringLiteral("dropped");
        QTest::newRow("chained on a promise whose resolvers were dropped")
            << QStringLiteral("chained");
        QTest::newRow("settled, its continuation's hop dropped") << QStringLiteral("hop");
    }
    void anUnsettleablePromiseIsFreedWithItsContinuations()
    {
        QFETCH(QString, how);
        // Every continuation below captures a copy of sentinel; once the local copy is reset, only
        // they keep it alive.
        auto sentinel = std::make_shared<int>(0);
        const std::weak_ptr<int> watch = sentinel;
        {
            auto outer = Promise<int>::pending();
            auto inner = Promise<int>::pending();
            // In the "dropped" row outer's resolvers are never called and go out of scope at the
            // block's end.
            outer.promise.then([sentinel](int) {}).catchError([sentinel](const auto &) {});
            if (how == QLatin1String("chained")) {
                inner.promise.chain([sentinel](int v) { return Promise<int>::fulfilled(v); })
                    .then([sentinel](int) {});
            } else if (how == QLatin1String("hop")) {
                // Settles the outer one only once its own continuation runs on the main thread.
                inner.promise.then([fulfil = outer.fulfil](int v) { fulfil(v); });
                // inner's continuation is now posted but not run, since nothing spins the event
                // loop before the block ends.
                inner.fulfil(1);
            }
            sentinel.reset();
        }
        if (how == QLatin1String("hop")) {
            // The application's end drops what is still posted to the main thread.
            QCoreApplication::removePostedEvents(nullptr);
        }
        // An expired watch means every continuation, and so every promise holding one, was
        // destroyed.
        QVERIFY(watch.expired());
    }
};

QTEST_GUILESS_MAIN(TestPromise)
#include "tst_promise.moc"
