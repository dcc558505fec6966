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
        Promise<int> p([&](auto fulfil, auto) {
            bodyRan = true;
            fulfil(7);
        });
        QVERIFY(bodyRan);
        p.then([&](int v) { thenRan = (v == 7) && Dispatch::isMainThread(); });
        QVERIFY(!thenRan); // never inline, even when already settled
        QVERIFY(test::waitForSettled(p));
        QVERIFY(thenRan);
    }

    void firstOutcomeWins()
    {
        auto d = Promise<int>::pending();
        d.fulfil(1);
        d.reject(Error{QStringLiteral("x"), 1, {}});
        d.fulfil(2);
        QVERIFY(d.promise.isFulfilled());
        QCOMPARE(*d.promise.value(), 1);

        auto r = Promise<void>::pending();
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
        d.promise.then([&](const QString &v) { seen = v; })
            .catchError([&](const std::optional<Error> &) { caught = true; })
            .finally([&] {
                finished = true;
                finallyOnMain = Dispatch::isMainThread();
            });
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
        p.then([&] { thenRan = true; }).catchError([&](const std::optional<Error> &e) { seen = e; });
        QVERIFY(test::waitForSettled(p));
        test::spin();
        QVERIFY(!thenRan);
        QVERIFY(seen.has_value());
        QCOMPARE(seen->code, 500);
    }

    void chainPassesValuesAndRejections()
    {
        auto chained = Promise<int>::fulfilled(2).chain(
            [](int v) { return Promise<QString>::fulfilled(QString::number(v * 21)); });
        QVERIFY(test::waitForSettled(chained));
        QCOMPARE(*chained.value(), QStringLiteral("42"));

        bool stepRan = false;
        auto failed = Promise<int>::rejected(Error{QStringLiteral("a"), 3, {}}).chain([&](int) {
            stepRan = true;
            return Promise<void>::fulfilled();
        });
        QVERIFY(test::waitForSettled(failed));
        QVERIFY(!stepRan);
        QVERIFY(failed.isRejected());
        QCOMPARE(failed.error()->code, 3);
    }
};

QTEST_GUILESS_MAIN(TestPromise)
#include "tst_promise.moc"
