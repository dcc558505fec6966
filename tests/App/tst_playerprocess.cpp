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
#include <limits>

using namespace pt;

namespace {

const QString kMpris = QStringLiteral("org.mpris.MediaPlayer2.pulsetide");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kPlaylist = QStringLiteral("pl-open");
const QString kSingle = QStringLiteral("pl-single");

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
// publication wait for the first use, which offers a stopped player; a playlist started from
// its playlist screen plays, the desktop's Next and Seek and a media key change the track and
// the published metadata and capabilities follow, also to a track that fails, and the screen
// is kept on while the music plays.
class TestPlayerProcess : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TempHome> m_home;
    QProcess m_app;
    FakeScreenSaver m_screenSaver;
    QString m_secondTrackFile;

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

    QVariant playerProperty(const QString &name, const QString &interface = kPlayer)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kMpris, QStringLiteral("/org/mpris/MediaPlayer2"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        call << interface << name;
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

    // CanPlay, CanGoPrevious, CanGoNext, CanSeek.
    QList<bool> capabilities()
    {
        QList<bool> flags;
        for (const char *name : {"CanPlay", "CanGoPrevious", "CanGoNext", "CanSeek"})
            flags.append(playerProperty(QLatin1String(name)).toBool());
        return flags;
    }

    bool callPlayer(const QString &method, const QVariantList &arguments = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kMpris, QStringLiteral("/org/mpris/MediaPlayer2"), kPlayer, method);
        call.setArguments(arguments);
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
        // A playlist of the first of those tracks alone.
        QVERIFY(test::storeOpenPlaylist(kSingle, {{"Track 1", 30}}, {}, QStringLiteral("wav")));
        m_secondTrackFile = AudioService::urlForTrack(tracks.at(1)).toLocalFile();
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
        // Nor the cryptography: nobody is signed in, so no token is read or written.
        QVERIFY(!libraries.contains("libcrypto.so"));
        // The first screen's pictures are PNGs, which Qt decodes itself: no image-format
        // plugin is loaded to be asked about them first.
        QVERIFY(!libraries.contains("/imageformats/"));
        QVERIFY(m_screenSaver.calls.isEmpty());
    }

    // A media key is a first use: the player appears over MPRIS, stopped, and a stop starts
    // nothing.
    void aMediaKeyBringsAStoppedPlayer()
    {
        QVERIFY(sendCommand(QStringLiteral("pulsetide-test://key/stop")));
        QTRY_VERIFY_WITH_TIMEOUT(
            QDBusConnection::sessionBus().interface()->isServiceRegistered(kMpris), 10000);
        QCOMPARE(playerProperty(QStringLiteral("PlaybackStatus")).toString(),
                 QStringLiteral("Stopped"));
        QCOMPARE(playingTitle(), QString());
        QCOMPARE(capabilities(), (QList<bool>{false, false, false, false}));
        const QString root = QStringLiteral("org.mpris.MediaPlayer2");
        QCOMPARE(playerProperty(QStringLiteral("Identity"), root).toString(),
                 QStringLiteral("Pulsetide"));
        QCOMPARE(playerProperty(QStringLiteral("DesktopEntry"), root).toString(),
                 QStringLiteral("pulsetide"));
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
        QCOMPARE(capabilities(), (QList<bool>{true, false, true, true}));
        QTRY_COMPARE(m_screenSaver.calls, QStringList{QStringLiteral("Inhibit pulsetide")});
    }

    void theDesktopsNextChangesTheTrack()
    {
        QVERIFY(callPlayer(QStringLiteral("Next")));
        QTRY_COMPARE_WITH_TIMEOUT(playingTitle(), QStringLiteral("Track 2"), 5000);
        QTRY_COMPARE(capabilities(), (QList<bool>{true, true, true, true}));
    }

    // The desktop may send any offset; the largest one moves on to the next track.
    void aSeekFarPastTheEndMovesOn()
    {
        // Once the track plays: while the engine starts the track it skipped to, there is no
        // position to move.
        QTRY_VERIFY_WITH_TIMEOUT(playerProperty(QStringLiteral("Position")).toLongLong() > 200'000,
                                 5000);
        QVERIFY(callPlayer(QStringLiteral("Seek"), {std::numeric_limits<qlonglong>::max()}));
        QTRY_COMPARE_WITH_TIMEOUT(playingTitle(), QStringLiteral("Track 3"), 5000);
        QTRY_COMPARE(capabilities(), (QList<bool>{true, true, false, true}));
        const qlonglong position = playerProperty(QStringLiteral("Position")).toLongLong();
        QVERIFY2(position >= 0 && position < 30'500'000, qPrintable(QString::number(position)));
    }

    void aMediaKeyChangesTheTrack()
    {
        QVERIFY(sendCommand(QStringLiteral("pulsetide-test://key/previous")));
        QTRY_COMPARE_WITH_TIMEOUT(playingTitle(), QStringLiteral("Track 2"), 5000);
    }

    // Stopped, the desktop still shows the track the player is on, and the screen may sleep.
    void stoppingLetsTheScreenSleep()
    {
        QVERIFY(callPlayer(QStringLiteral("Stop")));
        QTRY_COMPARE_WITH_TIMEOUT(playerProperty(QStringLiteral("PlaybackStatus")).toString(),
                                  QStringLiteral("Stopped"), 5000);
        QCOMPARE(playingTitle(), QStringLiteral("Track 2"));
        QCOMPARE(capabilities(), (QList<bool>{true, true, true, false}));
        QTRY_COMPARE(m_screenSaver.calls.last(), QStringLiteral("UnInhibit 41"));
    }

    void aSingleTrackHasNoNeighbours()
    {
        QVERIFY(sendCommand(QStringLiteral("pulsetide-test://playlist/%1?play=0").arg(kSingle)));
        QTRY_COMPARE_WITH_TIMEOUT(playerProperty(QStringLiteral("PlaybackStatus")).toString(),
                                  QStringLiteral("Playing"), 10000);
        QCOMPARE(playingTitle(), QStringLiteral("Track 1"));
        QTRY_COMPARE(capabilities(), (QList<bool>{true, false, false, true}));
    }

    // A track whose file cannot be played: the desktop shows that one, stopped, as the player
    // screen does, not the track that played before it.
    void aFailedTrackIsTheOneShown()
    {
        QVERIFY(QFile::remove(m_secondTrackFile));
        QVERIFY(sendCommand(QStringLiteral("pulsetide-test://playlist/%1?play=1").arg(kPlaylist)));
        QTRY_COMPARE_WITH_TIMEOUT(playingTitle(), QStringLiteral("Track 2"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(playerProperty(QStringLiteral("PlaybackStatus")).toString(),
                                  QStringLiteral("Stopped"), 5000);
        QCOMPARE(capabilities(), (QList<bool>{true, true, true, false}));
    }
};

QTEST_MAIN(TestPlayerProcess)
#include "tst_playerprocess.moc"
