#include "PlatformNet/NetworkModuleFixture.h"

#include "Platform/Core/NetworkAccess.h"

using namespace pt;

// The application ends while a request still waits for the held-back network module: the
// request fails, the module is never opened, and nothing opens it afterwards.
class TestNetworkModuleEnd : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void waitingRequestFailsWhenTheApplicationEnds()
    {
        holdNetworkModule();
        const auto waiting = HttpClient().send(HttpRequest::get(test::unreachableUrl()));
        test::spin(50);
        QVERIFY(waiting.isPending());
        refuseNetworkModule();
        QCOMPARE(test::failureOf(waiting), int(HttpError::NetworkFailed));

        releaseNetworkModule();
        QCOMPARE(test::failureOf(HttpClient().send(HttpRequest::get(test::unreachableUrl()))),
                 int(HttpError::NetworkFailed));
        QVERIFY(!networkModule());
    }
};

QTEST_MAIN(TestNetworkModuleEnd)
#include "tst_networkmoduleend.moc"
