/*
 * Tests Reachability watchers and the one-time loading of the network information backend. hold
 * and release gate loading, and whenLoaded callbacks are tied to context objects. A static status
 * override, set from any thread, reaches every watcher. Handlers are registered by name and called
 * on the main thread, and only when the status changes. Loopback hosts report reachable without
 * any backend, and cleanup clears the override after each test so it doesn't carry over.
 */
#include "Platform/Core/Dispatch.h"
#include "Platform/Core/NetworkInformationBackend.h"
#include "Platform/Core/Reachability.h"
#include "Support/TestSupport.h"

#include <QSignalSpy>

#include <thread>

using namespace pt;

namespace {

// One handler call: the status reported and whether it arrived on the main thread.
struct Report
{
    int status;
    bool onMainThread;
};

} // namespace

class TestReachability : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls cleanup after every test function, so each one starts without an override.
    void cleanup() { Reachability::setStatusOverride(std::nullopt); }

    // First: the backend loads once per process, and a hold only matters before that.
    void heldBackendLoadsOnlyOnRelease()
    {
        // This must run before anything loads the backend; once it is loaded, a hold no longer
        // delays callbacks.
        NetworkInformationBackend::hold();
        int calls = 0;
        auto gone = std::make_unique<QObject>();
        // This callback adds 100, so a total of 101 rather than 1 would show it ran after its
        // context was destroyed.
        NetworkInformationBackend::whenLoaded(gone.get(), [&calls](QNetworkInformation *) {
            calls += 100;
        });
        QObject context;
        NetworkInformationBackend::whenLoaded(&context, [&calls](QNetworkInformation *) { ++calls; });
        // The local server needs no backend: its watcher reports while the backend is held.
        Reachability local(QStringLiteral("127.0.0.1:8080"));
        test::spin(50);
        // Nothing has run yet while the hold is in place, even after spinning.
        QCOMPARE(calls, 0);
        QCOMPARE(local.status(), Reachability::ReachableViaWiFi);

        gone.reset();
        NetworkInformationBackend::release();
        // Only the callback whose context is still alive runs, giving 1.
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 5000);

        // Loaded: a later hold no longer delays anyone, and the answer still comes from the
        // event loop.
        NetworkInformationBackend::hold();
        NetworkInformationBackend::whenLoaded(&context, [&calls](QNetworkInformation *) { ++calls; });
        // Even with the backend loaded, the callback isn't called inside whenLoaded; it arrives
        // through the event loop.
        QCOMPARE(calls, 1);
        QTRY_COMPARE_WITH_TIMEOUT(calls, 2, 2000);
        NetworkInformationBackend::release();
    }

    void overrideReachesHandlersOnTheMainThread()
    {
        // Set before the watcher exists, so the watcher starts at NotReachable and adding a
        // handler alone reports nothing.
        Reachability::setStatusOverride(Reachability::NotReachable);
        Reachability watcher(QStringLiteral("api.example.invalid"));
        std::vector<Report> reports;
        watcher.addHandler(QStringLiteral("Reachability"), [&reports](Reachability::Status s) {
            reports.push_back({s, Dispatch::isMainThread()});
        });
        test::spin(20);
        QVERIFY(reports.empty()); // still NotReachable: no change, no report

        // The override is changed from a plain std::thread, yet the report below must come on the
        // main thread.
        std::thread worker(
            [] { Reachability::setStatusOverride(Reachability::ReachableViaCellular); });
        worker.join();
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), size_t(1), 2000);
        QCOMPARE(reports.at(0).status, int(Reachability::ReachableViaCellular));
        QVERIFY(reports.at(0).onMainThread);
        QCOMPARE(watcher.status(), Reachability::ReachableViaCellular);

        // Setting the same status again produces no report; only the switch to WiFi brings the
        // count from 1 to 2.
        Reachability::setStatusOverride(Reachability::ReachableViaCellular); // unchanged
        Reachability::setStatusOverride(Reachability::ReachableViaWiFi);
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), size_t(2), 2000);
        QCOMPARE(reports.at(1).status, int(Reachability::ReachableViaWiFi));
    }

    void removedHandlerIsNotCalledAndOthersAre()
    {
        Reachability::setStatusOverride(Reachability::NotReachable);
        Reachability watcher;
        // Counts statusChanged emissions, which happen once per change, whatever the number of
        // handlers.
        QSignalSpy changed(&watcher, &Reachability::statusChanged);
        int removed = 0, kept = 0;
        watcher.addHandler(QStringLiteral("Reachability"),
                           [&removed](Reachability::Status) { ++removed; });
        watcher.addHandler(QStringLiteral("Other"), [&kept](Reachability::Status) { ++kept; });
        // Removal is by name, so the handler registered as "Other" keeps being called.
        watcher.removeHandler(QStringLiteral("Reachability"));
        Reachability::setStatusOverride(Reachability::ReachableViaWiFi);
        QTRY_COMPARE_WITH_TIMEOUT(kept, 1, 2000);
        QCOMPARE(removed, 0);
        QCOMPARE(changed.count(), 1);
    }

    void everyWatcherHearsTheOverride()
    {
        Reachability::setStatusOverride(Reachability::NotReachable);
        Reachability host(QStringLiteral("api.example.invalid:8443"));
        // A watcher built without a host still hears the override.
        Reachability internet;
        // host() keeps the name without its port: "api.example.invalid:8443" gives
        // "api.example.invalid".
        QCOMPARE(host.host(), QStringLiteral("api.example.invalid"));
        Reachability::setStatusOverride(Reachability::ReachableViaCellular);
        QTRY_COMPARE_WITH_TIMEOUT(host.status(), Reachability::ReachableViaCellular, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(internet.status(), Reachability::ReachableViaCellular, 2000);
    }

    // The local server needs no network: its first report says reachable.
    void loopbackHostIsReachable_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("address with port") << "127.0.0.1:8080";
        QTest::newRow("localhost") << "localhost";
        // An IPv6 loopback address in brackets, followed by a port.
        QTest::newRow("ipv6") << "[::1]:8080";
    }
    void loopbackHostIsReachable()
    {
        QFETCH(QString, host);
        Reachability watcher(host);
        // Starts at -1, so the check passes only once the handler has really reported.
        int reported = -1;
        watcher.addHandler(QStringLiteral("Reachability"),
                           [&reported](Reachability::Status s) { reported = s; });
        QTRY_COMPARE_WITH_TIMEOUT(reported, int(Reachability::ReachableViaWiFi), 2000);
    }
};

QTEST_GUILESS_MAIN(TestReachability)
#include "tst_reachability.moc"
