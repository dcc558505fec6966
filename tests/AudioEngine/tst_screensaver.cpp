/*
 * Tests ScreenSaverInhibitor against a fake freedesktop ScreenSaver object that a second
 * session-bus connection, named "desktop", exports. The fake records each Inhibit and UnInhibit
 * call and hands out rising cookies. Without a session bus, initTestCase checks that the inhibitor
 * stays uninhibited and then skips every test. Before each test, init offers the service name;
 * cleanup withdraws it and waits until the bus no longer lists it.
 */
#include "Platform/Media/ScreenSaverInhibitor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QTest>

using pt::ScreenSaverInhibitor;

// The desktop's screensaver service as the session bus offers it, recording the calls.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QStringList calls;
    // This is the cookie for the next Inhibit. It is post-incremented, so the first answer is 7,
    // and the tests recover the last cookie as nextCookie - 1.
    uint nextCookie = 7;

public Q_SLOTS:
    uint Inhibit(const QString &applicationName, const QString &reason)
    {
        calls.append(QStringLiteral("Inhibit %1: %2").arg(applicationName, reason));
        return nextCookie++;
    }
    void UnInhibit(uint cookie) { calls.append(QStringLiteral("UnInhibit %1").arg(cookie)); }
};

// Music that plays keeps the screen on through the freedesktop ScreenSaver interface; a desktop
// without it (or without a session bus) is left alone.
class TestScreenSaver : public QObject
{
    Q_OBJECT

private:
    // Placeholder that is not connected until initTestCase connects it. A separate connection
    // gives the fake a bus name of its own.
    QDBusConnection m_desktop{QStringLiteral("none")};
    std::unique_ptr<FakeScreenSaver> m_fake;

    bool offerService() { return m_desktop.registerService(ScreenSaverInhibitor::ServiceName); }
    void withdrawService()
    {
        m_desktop.unregisterService(ScreenSaverInhibitor::ServiceName);
        // Polls until the bus drops the name, so the next test, or the rest of
        // absentServiceIsLeftAlone, starts with no service.
        QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            ScreenSaverInhibitor::ServiceName));
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected()) {
            ScreenSaverInhibitor inhibitor(QStringLiteral("pulsetide"), QStringLiteral("Playing"));
            inhibitor.setInhibited(true);
            QTest::qWait(50);
            QVERIFY(!inhibitor.isInhibited());
            QSKIP("No session bus (run under dbus-run-session): nothing to inhibit, as it should");
        }
        m_desktop =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("desktop"));
        m_fake = std::make_unique<FakeScreenSaver>();
        // The object stays registered for the whole run; only the service name is offered and
        // withdrawn per test.
        QVERIFY(m_desktop.registerObject(ScreenSaverInhibitor::ObjectPath, m_fake.get(),
                                         QDBusConnection::ExportAllSlots));
    }
    void init()
    {
        QVERIFY(offerService());
        m_fake->calls.clear();
    }
    void cleanup() { withdrawService(); }

    void heldWhileWantedThenReleased()
    {
        ScreenSaverInhibitor inhibitor(QStringLiteral("pulsetide"),
                                       QStringLiteral("Playing music"));
        inhibitor.setInhibited(true);
        // A repeated request while the first reply is pending must not send a second Inhibit.
        inhibitor.setInhibited(true); // asked twice while the first call is on its way
        QTRY_VERIFY(inhibitor.isInhibited());
        inhibitor.setInhibited(true);
        // Gives any stray extra Inhibit time to reach the fake before the list is compared.
        QTest::qWait(50);
        QCOMPARE(m_fake->calls, QStringList{QStringLiteral("Inhibit pulsetide: Playing music")});

        // After the single Inhibit, nextCookie is 8, so the held cookie is 7.
        const uint cookie = m_fake->nextCookie - 1;
        inhibitor.setInhibited(false);
        // The inhibitor reports released at once, before UnInhibit reaches the fake.
        QVERIFY(!inhibitor.isInhibited());
        QTRY_COMPARE(m_fake->calls.size(), 2);
        QCOMPARE(m_fake->calls.last(), QStringLiteral("UnInhibit %1").arg(cookie));
    }

    // Music that stops before the desktop has answered leaves nothing held.
    void releasedWhenNoLongerWantedOnAnswer()
    {
        ScreenSaverInhibitor inhibitor(QStringLiteral("pulsetide"),
                                       QStringLiteral("Playing music"));
        inhibitor.setInhibited(true);
        inhibitor.setInhibited(false);
        QTRY_COMPARE(m_fake->calls.size(), 2);
        QVERIFY(m_fake->calls.last().startsWith(QStringLiteral("UnInhibit")));
        QVERIFY(!inhibitor.isInhibited());
    }

    void releasedWhenGone()
    {
        {
            ScreenSaverInhibitor inhibitor(QStringLiteral("pulsetide"), QStringLiteral("Playing"));
            inhibitor.setInhibited(true);
            QTRY_VERIFY(inhibitor.isInhibited());
        }
        // Destroying a held inhibitor must send the UnInhibit.
        QTRY_COMPARE(m_fake->calls.size(), 2);
        QVERIFY(m_fake->calls.last().startsWith(QStringLiteral("UnInhibit")));
    }

    // Without the service the request fails quietly; a later request finds the service.
    void absentServiceIsLeftAlone()
    {
        // init offered the service, so it is taken away here; withdrawing it again in cleanup
        // leaves it still absent.
        withdrawService();
        ScreenSaverInhibitor inhibitor(QStringLiteral("pulsetide"), QStringLiteral("Playing"));
        QSignalSpy changes(&inhibitor, &ScreenSaverInhibitor::inhibitedChanged);
        inhibitor.setInhibited(true);
        QTest::qWait(200);
        QVERIFY(!inhibitor.isInhibited());
        // The state never changed, so no signal is expected.
        QCOMPARE(changes.count(), 0);

        QVERIFY(offerService());
        inhibitor.setInhibited(true);
        QTRY_VERIFY(inhibitor.isInhibited());
        // Only the second request reached the fake; the first failed without any recorded call.
        QCOMPARE(m_fake->calls.size(), 1);
    }
};

QTEST_MAIN(TestScreenSaver)
#include "tst_screensaver.moc"
