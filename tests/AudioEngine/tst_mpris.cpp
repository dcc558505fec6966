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

// The desktop's view: calls arrive over a second connection to the session bus, as another
// program's would.
class TestMpris : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MprisService> m_service;
    QList<RemoteCommand> m_commands;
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
        m_service = std::make_unique<MprisService>(
            [this](RemoteCommand command) { m_commands.append(command); });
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
};

QTEST_MAIN(TestMpris)
#include "tst_mpris.moc"
