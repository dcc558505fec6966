#include "Platform/Media/MprisService.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QTest>

using pt::AudioEngineState;
using pt::MprisService;
using pt::RemoteCommand;

Q_DECLARE_METATYPE(pt::AudioEngineState)
Q_DECLARE_METATYPE(pt::RemoteCommand)

Q_DECLARE_METATYPE(pt::RemoteControlEvent)

// Receives the Seeked signal: QtDBus delivers bus signals only to slots named by text.
class SeekedProbe : public QObject
{
    Q_OBJECT
public:
    explicit SeekedProbe(QList<qlonglong> *received) : m_received(received) {}
public Q_SLOTS:
    void seeked(qlonglong position) { m_received->append(position); }

private:
    QList<qlonglong> *m_received;
};

// The desktop's view: calls arrive over a second connection to the session bus, as another
// program's would.
class TestMpris : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MprisService> m_service;
    QList<RemoteCommand> m_commands;
    QList<pt::RemoteControlEvent> m_events;
    QDBusConnection m_probe{QStringLiteral("none")};

    QDBusMessage callPlayer(const QString &interface, const QString &method,
                            const QVariantList &arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(
            MprisService::ServiceName, MprisService::ObjectPath, interface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = m_probe.asyncCall(message);
        // Our own object answers on this thread: wait with the event loop running.
        QDeadlineTimer deadline(5000);
        while (!pending.isFinished() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return pending.reply();
    }

    QVariant property(const QString &interface, const QString &name)
    {
        const QDBusMessage reply = callPlayer(QStringLiteral("org.freedesktop.DBus.Properties"),
                                              QStringLiteral("Get"), {interface, name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_service = std::make_unique<MprisService>([this](const pt::RemoteControlEvent &event) {
            m_commands.append(event.command);
            m_events.append(event);
        });
        if (!QDBusConnection::sessionBus().isConnected()) {
            QVERIFY(!m_service->start());
            QSKIP("No session bus (run under dbus-run-session): MPRIS is left out, as it should");
        }
        QVERIFY(m_service->start());
        m_probe =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("probe"));
        QVERIFY(m_probe.isConnected());
    }
    void init()
    {
        m_commands.clear();
        m_events.clear();
        m_service->setPositionSource({});
        pt::NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(std::nullopt);
    }

    void commands_data()
    {
        QTest::addColumn<AudioEngineState>("state");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QList<RemoteCommand>>("expected");
        using S = AudioEngineState;
        using C = RemoteCommand;
        QTest::newRow("next") << S::Playing << "Next" << QList<C>{C::NextTrack};
        QTest::newRow("previous") << S::Playing << "Previous" << QList<C>{C::PreviousTrack};
        QTest::newRow("toggle") << S::Paused << "PlayPause" << QList<C>{C::TogglePlayPause};
        QTest::newRow("stop") << S::Stopped << "Stop" << QList<C>{C::Stop};
        QTest::newRow("pause while playing") << S::Playing << "Pause" << QList<C>{C::Pause};
        QTest::newRow("pause while paused does not resume") << S::Paused << "Pause" << QList<C>{};
        QTest::newRow("play while paused") << S::Paused << "Play" << QList<C>{C::Play};
        QTest::newRow("play while playing does not pause") << S::Playing << "Play" << QList<C>{};
    }
    void commands()
    {
        QFETCH(AudioEngineState, state);
        QFETCH(QString, method);
        QFETCH(QList<RemoteCommand>, expected);
        m_service->setPlaybackState(state);
        const QDBusMessage reply =
            callPlayer(QStringLiteral("org.mpris.MediaPlayer2.Player"), method);
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(m_commands, expected);
    }

    void propertiesShowWhatPlays()
    {
        const QString player = QStringLiteral("org.mpris.MediaPlayer2.Player");
        QCOMPARE(property(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Identity")),
                 QVariant(QStringLiteral("pulsetide")));
        m_service->setPlaybackState(AudioEngineState::Error);
        QCOMPARE(property(player, QStringLiteral("PlaybackStatus")).toString(),
                 QStringLiteral("Stopped"));
        m_service->setPlaybackState(AudioEngineState::Playing);
        QCOMPARE(property(player, QStringLiteral("PlaybackStatus")).toString(),
                 QStringLiteral("Playing"));

        pt::NowPlayingInfo info;
        info.title = QStringLiteral("Warm Up");
        info.albumTrackNumber = 2;
        info.playbackDurationSeconds = 180.5;
        info.elapsedPlaybackTimeSeconds = 12.25;
        pt::NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(info);
        const QDBusMessage reply = callPlayer(QStringLiteral("org.freedesktop.DBus.Properties"),
                                              QStringLiteral("GetAll"), {player});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        const QVariantMap all = qdbus_cast<QVariantMap>(reply.arguments().first());
        QCOMPARE(all.value(QStringLiteral("Position")).toLongLong(), 12'250'000);
        const QVariantMap metadata = qdbus_cast<QVariantMap>(all.value(QStringLiteral("Metadata")));
        QCOMPARE(metadata.value(QStringLiteral("xesam:title")).toString(), info.title);
        QVERIFY(!metadata.contains(QStringLiteral("xesam:artist"))); // the track has none
        QCOMPARE(metadata.value(QStringLiteral("mpris:length")).toLongLong(), 180'500'000);
        QCOMPARE(metadata.value(QStringLiteral("xesam:trackNumber")).toInt(), 2);

        pt::NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(std::nullopt);
        QVERIFY(qdbus_cast<QVariantMap>(
                    property(player, QStringLiteral("Metadata")).value<QDBusArgument>())
                    .isEmpty());
    }

    // The desktop's position bar: Seek moves by an offset, SetPosition to a place in the track
    // it names; both arrive as a position change, or as "next" past the end.
    void seeking_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<QList<pt::RemoteControlEvent>>("expected");
        using C = RemoteCommand;
        using E = pt::RemoteControlEvent;
        const QString track = QStringLiteral("/com/pulsetide/track/2");
        auto path = [](const QString &text) { return QVariant::fromValue(QDBusObjectPath(text)); };
        QTest::newRow("forwards") << "Seek" << QVariantList{qlonglong(5'000'000)}
                                  << QList<E>{E(C::ChangePlaybackPosition, 45.0)};
        QTest::newRow("backwards past the start") << "Seek" << QVariantList{qlonglong(-60'000'000)}
                                                  << QList<E>{E(C::ChangePlaybackPosition, 0.0)};
        QTest::newRow("past the end")
            << "Seek" << QVariantList{qlonglong(200'000'000)} << QList<E>{E(C::NextTrack)};
        QTest::newRow("to a position")
            << "SetPosition" << QVariantList{path(track), qlonglong(90'500'000)}
            << QList<E>{E(C::ChangePlaybackPosition, 90.5)};
        QTest::newRow("for another track")
            << "SetPosition"
            << QVariantList{path(QStringLiteral("/com/pulsetide/track/1")), qlonglong(10'000'000)}
            << QList<E>{};
        QTest::newRow("before the start")
            << "SetPosition" << QVariantList{path(track), qlonglong(-1)} << QList<E>{};
        QTest::newRow("after the end")
            << "SetPosition" << QVariantList{path(track), qlonglong(181'000'000)} << QList<E>{};
    }
    void seeking()
    {
        QFETCH(QString, method);
        QFETCH(QVariantList, arguments);
        QFETCH(QList<pt::RemoteControlEvent>, expected);
        pt::NowPlayingInfo info;
        info.title = QStringLiteral("Warm Up");
        info.albumTrackNumber = 2;
        info.playbackDurationSeconds = 180;
        info.elapsedPlaybackTimeSeconds = 3; // stale: the live position counts
        pt::NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(info);
        m_service->setPositionSource([] { return 40.0; });
        const QDBusMessage reply =
            callPlayer(QStringLiteral("org.mpris.MediaPlayer2.Player"), method, arguments);
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(m_events, expected);
    }

    void nothingPlaysNothingSeeks()
    {
        m_service->setPositionSource([] { return 40.0; });
        callPlayer(QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Seek"),
                   {qlonglong(1'000'000)});
        QVERIFY(m_events.isEmpty());
        QCOMPARE(
            property(QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Position"))
                .toLongLong(),
            0);
    }

    void positionIsLiveAndSeeksAreAnnounced()
    {
        const QString player = QStringLiteral("org.mpris.MediaPlayer2.Player");
        pt::NowPlayingInfo info;
        info.albumTrackNumber = 1;
        info.elapsedPlaybackTimeSeconds = 3;
        pt::NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(info);
        double position = 42.5;
        m_service->setPositionSource([&position] { return position; });
        QCOMPARE(property(player, QStringLiteral("Position")).toLongLong(), 42'500'000);
        QVERIFY(property(player, QStringLiteral("CanSeek")).toBool());

        QList<qlonglong> seeked;
        SeekedProbe probe(&seeked);
        QVERIFY(m_probe.connect(MprisService::ServiceName, MprisService::ObjectPath, player,
                                QStringLiteral("Seeked"), &probe, SLOT(seeked(qlonglong))));
        position = 12;
        m_service->announceSeeked(12);
        QTRY_COMPARE(seeked, QList<qlonglong>{12'000'000});
        QCOMPARE(property(player, QStringLiteral("Position")).toLongLong(), 12'000'000);
    }
};

QTEST_MAIN(TestMpris)
#include "tst_mpris.moc"
