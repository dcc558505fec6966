#include "App/InstanceSocket.h"
#include "Services/Audio/AudioService.h"
#include "Services/Storage/StorageService.h"
#include "Support/TestSupport.h"
#include "tests/AudioEngine/WavFixture.h"
#include "tests/AudioScreens/StoredPlaylist.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

using namespace pt;

namespace {

const QString kMpris = QStringLiteral("org.mpris.MediaPlayer2.pulsetide");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kPlaylist = QStringLiteral("pl-open");

// The desktop's screensaver, recording what the application asks of it.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QStringList calls;

public Q_SLOTS:
    uint Inhibit(const QString &applicationName, const QString &)
    {
        calls.append(QStringLiteral("Inhibit ") + applicationName);
        return 41;
    }
    void UnInhibit(uint cookie) { calls.append(QStringLiteral("UnInhibit %1").arg(cookie)); }
};

} // namespace

// The application itself, started as a member starts it, on a session bus of its own (the
// suite runs under dbus-run-session): its player, the audio engine's libraries and the MPRIS
// publication wait for the first use, a playlist started from its playlist screen plays and
// the player appears over MPRIS, the desktop's Next and a media key change the track and the
// published metadata follows, and the screen is kept on while the music plays.
class TestPlayerProcess : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TempHome> m_home;
    QProcess m_app;
    FakeScreenSaver m_screenSaver;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("PT_AUDIO_SINK"), QStringLiteral("fakesink sync=true"));
        return env;
    }

    QStringList baseArguments() const
    {
        return {QStringLiteral("--home"), m_home->path(), QStringLiteral("--bundle"),
                test::sourceBundleDir()};
    }

    // What a second instance does with a link: hands it to the running one and exits.
    bool sendCommand(const QString &link)
    {
        QProcess second;
        second.setProcessEnvironment(environment());
        second.start(QStringLiteral(PT_PULSETIDE_BINARY), baseArguments() << link);
        return second.waitForFinished(15000) && second.exitCode() == 0;
    }

    // The shared libraries the running application has mapped.
    QByteArray mappedLibraries() const
    {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(m_app.processId()));
        return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
    }

    QVariant playerProperty(const QString &name)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kMpris, QStringLiteral("/org/mpris/MediaPlayer2"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        call << kPlayer << name;
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    QString playingTitle()
    {
        const QVariantMap metadata = qdbus_cast<QVariantMap>(
            playerProperty(QStringLiteral("Metadata")).value<QDBusArgument>());
        return metadata.value(QStringLiteral("xesam:title")).toString();
    }

    bool callPlayer(const QString &method)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kMpris, QStringLiteral("/org/mpris/MediaPlayer2"), kPlayer, method);
        return QDBusConnection::sessionBus().call(call, QDBus::Block, 5000).type() ==
               QDBusMessage::ReplyMessage;
    }

    // The member's open playlist of three long tracks, stored and downloaded.
    void seedPlaylist()
    {
        QVERIFY(StorageService().open());
        const PlaylistPtr playlist =
            test::storeOpenPlaylist(kPlaylist, {{"Track 1", 30}, {"Track 2", 30}, {"Track 3", 30}},
                                    {}, QStringLiteral("wav"));
        QVERIFY(playlist);
        const TrackList tracks = playlist->tracks();
        QDir().mkpath(m_home->documents() + QStringLiteral("/Downloads"));
        for (const TrackPtr &track : tracks) {
            QVERIFY(test::writeSineWav(AudioService::urlForTrack(track).toLocalFile(), 30.0,
                                       220.0 * track->identifier().mid(1).toInt()));
        }
        StorageService::close();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("Needs a session bus: this suite runs under dbus-run-session");
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &m_screenSaver,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        m_home = std::make_unique<test::TempHome>();
        seedPlaylist();
        m_app.setProcessEnvironment(environment());
        m_app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_app.start(QStringLiteral(PT_PULSETIDE_BINARY), baseArguments());
        QVERIFY(m_app.waitForStarted(10000));
        // Its socket takes the commands below from here on.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(InstanceSocket::path(m_home->path())), 20000);
    }
    void cleanupTestCase()
    {
        if (m_app.state() == QProcess::NotRunning)
            return;
        m_app.terminate(); // SIGTERM: the normal termination path
        QVERIFY(m_app.waitForFinished(20000));
        QCOMPARE(m_app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_app.exitCode(), 0);
    }

    void nothingOfThePlayerBeforeItsFirstUse()
    {
        // A link it ignores: answered once start-up is behind it and the first screen shown.
        QVERIFY(sendCommand(QStringLiteral("https://example.invalid/")));
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(kMpris));
        const QByteArray libraries = mappedLibraries();
        QVERIFY(libraries.contains("libQt6Widgets"));
        QVERIFY(!libraries.contains("libgstreamer-1.0"));
        QVERIFY(!libraries.contains("libQt6Multimedia"));
        QVERIFY(m_screenSaver.calls.isEmpty());
    }

    void aTappedRowPlays()
    {
        QVERIFY(sendCommand(QStringLiteral("pulsetide-test://playlist/%1?play=0").arg(kPlaylist)));
        QTRY_VERIFY_WITH_TIMEOUT(
            QDBusConnection::sessionBus().interface()->isServiceRegistered(kMpris), 10000);
        QVERIFY(mappedLibraries().contains("libgstreamer-1.0"));
        QTRY_COMPARE_WITH_TIMEOUT(playerProperty(QStringLiteral("PlaybackStatus")).toString(),
                                  QStringLiteral("Playing"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(playingTitle(), QStringLiteral("Track 1"), 5000);
        QTRY_COMPARE(m_screenSaver.calls, QStringList{QStringLiteral("Inhibit pulsetide")});
    }

    void theDesktopsNextChangesTheTrack()
    {
        QVERIFY(callPlayer(QStringLiteral("Next")));
        QTRY_COMPARE_WITH_TIMEOUT(playingTitle(), QStringLiteral("Track 2"), 5000);
    }

    void aMediaKeyChangesTheTrack()
    {
        QVERIFY(sendCommand(QStringLiteral("pulsetide-test://key/next")));
        QTRY_COMPARE_WITH_TIMEOUT(playingTitle(), QStringLiteral("Track 3"), 5000);
    }

    void stoppingLetsTheScreenSleep()
    {
        QVERIFY(callPlayer(QStringLiteral("Stop")));
        QTRY_COMPARE_WITH_TIMEOUT(playerProperty(QStringLiteral("PlaybackStatus")).toString(),
                                  QStringLiteral("Stopped"), 5000);
        QCOMPARE(playingTitle(), QString());
        QTRY_COMPARE(m_screenSaver.calls.last(), QStringLiteral("UnInhibit 41"));
    }
};

QTEST_MAIN(TestPlayerProcess)
#include "tst_playerprocess.moc"
