#include "Platform/Core/NetworkInformationBackend.h"
#include "Platform/Core/Reachability.h"
#include "Support/TestSupport.h"

#include <QFile>

using namespace pt;

namespace {

bool networkModuleMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libpulsetide-network");
}

} // namespace

// Our own machine is reachable without the network information backend and without the
// network module: its addresses are told apart here, in every form a host can take. Every
// other host waits for the backend, held back for the whole run.
class TestLoopbackReachability : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { NetworkInformationBackend::hold(); }

    void ownMachineNeedsNoNetwork_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("loopback");
        QTest::newRow("name") << "localhost" << true;
        QTest::newRow("name in capitals") << "LocalHost:8080" << true;
        QTest::newRow("IPv4 with port") << "127.0.0.1:8080" << true;
        QTest::newRow("IPv4 anywhere in 127/8") << "127.200.3.4" << true;
        QTest::newRow("IPv4 short form") << "127.1" << true;
        QTest::newRow("IPv6") << "[::1]:443" << true;
        QTest::newRow("IPv4 loopback mapped into IPv6") << "[::ffff:127.0.0.1]" << true;
        QTest::newRow("IPv4 next to 127/8") << "128.0.0.1" << false;
        QTest::newRow("private IPv4") << "10.0.0.1" << false;
        QTest::newRow("other IPv6") << "[2001:db8::1]" << false;
        QTest::newRow("IPv4 mapped, not loopback") << "[::ffff:10.0.0.1]" << false;
        QTest::newRow("name that starts like it") << "localhost.example.com" << false;
        QTest::newRow("name of digits and dots") << "127.0.0.1.example.com" << false;
    }
    void ownMachineNeedsNoNetwork()
    {
        QFETCH(QString, host);
        QFETCH(bool, loopback);
        Reachability watcher(host);
        if (loopback) {
            QTRY_COMPARE(watcher.status(), Reachability::ReachableViaWiFi);
        } else {
            test::spin(20);
            QCOMPARE(watcher.status(), Reachability::NotReachable);
        }
        QVERIFY(!networkModuleMapped());
    }
};

QTEST_MAIN(TestLoopbackReachability)
#include "tst_loopbackreachability.moc"
