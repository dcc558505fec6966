/*
 * Tests the service that exposes the player over D-Bus by calling it, as another program would,
 * over a second session-bus connection, and checking which remote-control events reach the
 * callback passed to its constructor. The test plays the player's side: m_queue and m_position are
 * handed to the service through the queue and position sources, which read them at call time. init
 * puts every test on the middle of three tracks, playing at 40 seconds, and clears what was
 * recorded. Data-driven tests then set their own queue and state before calling a method or
 * reading a property.
 */
#include "Platform/Media/MprisService.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QTest>
#include <limits>

using pt::AudioEngineState;
using pt::MprisService;
using pt::RemoteCommand;

// Declared so that QTest columns, QFETCH and QVariant can carry these types.
Q_DECLARE_METATYPE(pt::AudioEngineState)
Q_DECLARE_METATYPE(pt::RemoteCommand)

Q_DECLARE_METATYPE(pt::RemoteControlEvent)

// Receives the player's signals: QtDBus delivers bus signals only to slots named by text.
class SignalProbe : public QObject
{
    Q_OBJECT
public:
    // Positions from the Seeked signal, in microseconds, in the order they arrived.
    QList<qlonglong> seekedTo;
    // The changed-properties map of each PropertiesChanged signal, in arrival order.
    QList<QVariantMap> propertiesChanged;

public Q_SLOTS:
    // The name and signature must match the SLOT text given to m_probe.connect, or the signal is
    // never delivered.
    void seeked(qlonglong position) { seekedTo.append(position); }
    // The interface name and the list of invalidated properties are ignored.
    void changed(const QString &, const QVariantMap &properties, const QStringList &)
    {
        // Only the map of changed values is kept; the capabilities test merges these maps
        // afterwards.
        propertiesChanged.append(properties);
    }
};

namespace {

// Extreme offsets and positions check that the service's arithmetic saturates instead of wrapping
// around.
constexpr qlonglong kMax = std::numeric_limits<qlonglong>::max();
constexpr qlonglong kMin = std::numeric_limits<qlonglong>::min();

// Track `number` of a playlist, `length` seconds long (0: not measured yet).
pt::NowPlayingInfo item(quint64 number, double length = 180)
{
    pt::NowPlayingInfo info;
    info.title = QStringLiteral("Track %1").arg(number);
    info.albumTrackNumber = number;
    // A length of 0 means not measured yet; the service then leaves mpris:length out of the
    // metadata.
    info.playbackDurationSeconds = length;
    return info;
}

pt::PlayerQueueState queueAt(quint64 number, quint64 count, double length = 180)
{
    // The two flags follow the queue position: queueAt(1, 3) has no previous track but has a next
    // one, while queueAt(3, 3) has a previous track and no next.
    return {item(number, length), number > 1, number < count};
}

} // namespace

// Declared after the helpers because QFETCH and addColumn need it for the queue column.
Q_DECLARE_METATYPE(pt::PlayerQueueState)

// The desktop's view: calls arrive over a second connection to the session bus, as another
// program's would. The player's side is a queue and a position the test sets.
class TestMpris : public QObject
{
    Q_OBJECT

private:
    // Created once in initTestCase, so the service registers on the bus only once for the whole
    // run.
    std::unique_ptr<MprisService> m_service;
    // Only the command of each event; m_events keeps the full events, including any position they
    // carry.
    QList<RemoteCommand> m_commands;
    QList<pt::RemoteControlEvent> m_events;
    pt::PlayerQueueState m_queue;
    double m_position = 0;
    // Starts unconnected and is replaced in initTestCase by the separate connection the test calls
    // from.
    QDBusConnection m_probe{QStringLiteral("none")};
    const QString m_player = MprisService::PlayerInterface;

    QDBusMessage call(const QString &interface, const QString &method,
                      const QVariantList &arguments = {})
    {
        // The method call is addressed to the service's well-known name and object path.
        QDBusMessage message = QDBusMessage::createMethodCall(
            MprisService::ServiceName, MprisService::ObjectPath, interface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = m_probe.asyncCall(message);
        // Our own object answers on this thread: wait with the event loop running.
        QDeadlineTimer deadline(5000);
        // Gives up after 5 seconds at most, processing events in 20 ms slices while it waits for
        // the reply.
        while (!pending.isFinished() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return pending.reply();
    }

    QVariant property(const QString &interface, const QString &name)
    {
        const QDBusMessage reply = call(QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("Get"), {interface, name});
        // An error reply or one without arguments yields an invalid QVariant, which then compares
        // as false, 0 or an empty string.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        // Get answers with a variant wrapped in a QDBusVariant, so it has to be unwrapped.
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    QVariantMap metadata()
    {
        // The Metadata dictionary arrives as a QDBusArgument and has to be demarshalled into a
        // QVariantMap.
        return qdbus_cast<QVariantMap>(
            property(m_player, QStringLiteral("Metadata")).value<QDBusArgument>());
    }

    // The player moved: the service is told, as the audio service tells it.
    void setQueue(const pt::PlayerQueueState &queue)
    {
        // Assigned before queueChanged, because the service reads the queue back through the
        // source lambda and would otherwise see the old one.
        m_queue = queue;
        m_service->queueChanged();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Every event that reaches the player is recorded twice: its command alone, and the whole
        // event.
        m_service = std::make_unique<MprisService>([this](const pt::RemoteControlEvent &event) {
            m_commands.append(event.command);
            m_events.append(event);
        });
        // Both sources capture this, so later changes to m_queue and m_position are seen on the
        // next read.
        m_service->setQueueSource([this] { return m_queue; });
        m_service->setPositionSource([this] { return m_position; });
        // Without a session bus, start must fail, and the remaining tests are skipped.
        if (!QDBusConnection::sessionBus().isConnected()) {
            QVERIFY(!m_service->start());
            QSKIP("No session bus (run under dbus-run-session): MPRIS is left out, as it should");
        }
        QVERIFY(m_service->start());
        // A second, separately named connection, so calls travel over the bus instead of staying
        // inside the service's own connection.
        m_probe =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("probe"));
        QVERIFY(m_probe.isConnected());
    }
    void init()
    {
        // The middle of three tracks, playing, has every Can* flag set, which
        // capabilitiesFollowTheQueue checks as its starting point.
        setQueue(queueAt(2, 3));
        m_position = 40;
        m_service->setPlaybackState(AudioEngineState::Playing);
        // Cleared last, so nothing the setup itself triggers is counted.
        m_commands.clear();
        m_events.clear();
    }

    void identity()
    {
        const QString root = MprisService::RootInterface;
        m_service->setIdentity(QStringLiteral("Pulsetide"), QStringLiteral("pulsetide"));
        QCOMPARE(property(root, QStringLiteral("Identity")).toString(),
                 QStringLiteral("Pulsetide"));
        QCOMPARE(property(root, QStringLiteral("DesktopEntry")).toString(),
                 QStringLiteral("pulsetide"));
    }

    // Each command reaches the player only where the matching Can* property says it may.
    void commands_data()
    {
        QTest::addColumn<pt::PlayerQueueState>("queue");
        QTest::addColumn<AudioEngineState>("state");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QList<RemoteCommand>>("expected");
        using S = AudioEngineState;
        using C = RemoteCommand;
        const pt::PlayerQueueState middle = queueAt(2, 3);
        // A default-constructed queue stands for nothing chosen.
        const pt::PlayerQueueState nothing;
        QTest::newRow("next") << middle << S::Playing << "Next" << QList<C>{C::NextTrack};
        QTest::newRow("previous") << middle << S::Playing << "Previous"
                                  << QList<C>{C::PreviousTrack};
        QTest::newRow("toggle") << middle << S::Paused << "PlayPause"
                                << QList<C>{C::TogglePlayPause};
        QTest::newRow("stop") << middle << S::Stopped << "Stop" << QList<C>{C::Stop};
        QTest::newRow("pause while playing")
            << middle << S::Playing << "Pause" << QList<C>{C::Pause};
        // Pause and Play are not toggles: each is dropped when the player is already in that
        // state.
        QTest::newRow("pause while paused does not resume")
            << middle << S::Paused << "Pause" << QList<C>{};
        QTest::newRow("play while paused") << middle << S::Paused << "Play" << QList<C>{C::Play};
        QTest::newRow("play while playing does not pause")
            << middle << S::Playing << "Play" << QList<C>{};
        // A failed track counts as not playing, so Play is passed on.
        QTest::newRow("play after a failed track")
            << middle << S::Error << "Play" << QList<C>{C::Play};
        // On the last track Next is dropped, and on the first track Previous is dropped.
        QTest::newRow("next on the last track")
            << queueAt(3, 3) << S::Playing << "Next" << QList<C>{};
        QTest::newRow("previous on the first track")
            << queueAt(1, 3) << S::Playing << "Previous" << QList<C>{};
        QTest::newRow("play with nothing chosen") << nothing << S::Stopped << "Play" << QList<C>{};
        QTest::newRow("toggle with nothing chosen")
            << nothing << S::Stopped << "PlayPause" << QList<C>{};
    }
    void commands()
    {
        QFETCH(pt::PlayerQueueState, queue);
        QFETCH(AudioEngineState, state);
        QFETCH(QString, method);
        QFETCH(QList<RemoteCommand>, expected);
        setQueue(queue);
        m_service->setPlaybackState(state);
        const QDBusMessage reply = call(m_player, method);
        // Even a dropped command must get a normal reply, not a D-Bus error.
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(m_commands, expected);
    }

    // What the desktop shows is the item the player is on, whatever its state: after a track
    // failed, the failed one, stopped, not the one that played before it.
    void metadataFollowsTheCurrentItem()
    {
        // 180.5 seconds must show as 180,500,000 microseconds in mpris:length.
        pt::NowPlayingInfo info = item(2, 180.5);
        info.artist = QStringLiteral("Artist");
        setQueue({info, true, true});
        // 12.25 seconds must read back as 12,250,000 microseconds.
        m_position = 12.25;
        const QDBusMessage reply = call(QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("GetAll"), {m_player});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        // The first argument of the GetAll reply is the map of all properties.
        const QVariantMap all = qdbus_cast<QVariantMap>(reply.arguments().first());
        QCOMPARE(all.value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
        QCOMPARE(all.value(QStringLiteral("Position")).toLongLong(), 12'250'000);
        QVariantMap shown = qdbus_cast<QVariantMap>(all.value(QStringLiteral("Metadata")));
        // The track id is an object path built from the item's track number, here 2.
        QCOMPARE(shown.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
                 QStringLiteral("/com/pulsetide/track/2"));
        QCOMPARE(shown.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Track 2"));
        // The artist is sent as a list of strings, not as a single string.
        QCOMPARE(shown.value(QStringLiteral("xesam:artist")).toStringList(),
                 QStringList{QStringLiteral("Artist")});
        QCOMPARE(shown.value(QStringLiteral("mpris:length")).toLongLong(), 180'500'000);
        QCOMPARE(shown.value(QStringLiteral("xesam:trackNumber")).toInt(), 2);

        // The next track fails before its length is known.
        setQueue(queueAt(3, 3, 0));
        m_service->setPlaybackState(AudioEngineState::Error);
        // The Error state is shown to the desktop as Stopped.
        QCOMPARE(property(m_player, QStringLiteral("PlaybackStatus")).toString(),
                 QStringLiteral("Stopped"));
        shown = metadata();
        QCOMPARE(shown.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Track 3"));
        QVERIFY(!shown.contains(QStringLiteral("mpris:length")));
        QVERIFY(!shown.contains(QStringLiteral("xesam:artist"))); // the track has none

        // With nothing chosen, the position reads 0 even though m_position is still 12.25.
        setQueue({});
        QVERIFY(metadata().isEmpty());
        QCOMPARE(property(m_player, QStringLiteral("Position")).toLongLong(), 0);
    }

    // The capabilities follow the queue and the state, and each change is announced once.
    void capabilitiesFollowTheQueue_data()
    {
        QTest::addColumn<pt::PlayerQueueState>("queue");
        QTest::addColumn<AudioEngineState>("state");
        // The order of the flags here matches the order of the property names in the test.
        QTest::addColumn<QList<bool>>("expected"); // play, pause, next, previous, seek
        using S = AudioEngineState;
        QTest::newRow("nothing chosen") << pt::PlayerQueueState() << S::Stopped
                                        << QList<bool>{false, false, false, false, false};
        QTest::newRow("one track")
            << queueAt(1, 1) << S::Playing << QList<bool>{true, true, false, false, true};
        QTest::newRow("first of several")
            << queueAt(1, 3) << S::Playing << QList<bool>{true, true, true, false, true};
        QTest::newRow("middle, paused")
            << queueAt(2, 3) << S::Paused << QList<bool>{true, true, true, true, true};
        // Once stopped, seeking is off, but play and pause stay on while a track is chosen.
        QTest::newRow("last of several, stopped")
            << queueAt(3, 3) << S::Stopped << QList<bool>{true, true, false, true, false};
        // A failed track can still be played, paused or skipped, but it cannot be sought.
        QTest::newRow("a failed track")
            << queueAt(2, 3, 0) << S::Error << QList<bool>{true, true, true, true, false};
    }
    void capabilitiesFollowTheQueue()
    {
        QFETCH(pt::PlayerQueueState, queue);
        QFETCH(AudioEngineState, state);
        QFETCH(QList<bool>, expected);
        const QStringList names{"CanPlay", "CanPause", "CanGoNext", "CanGoPrevious", "CanSeek"};
        // Lives only for this row and is disconnected at the end, so no connection outlives it.
        SignalProbe probe;
        // Listens on the client connection, just as a desktop would watch for changes.
        QVERIFY(m_probe.connect(MprisService::ServiceName, MprisService::ObjectPath,
                                QStringLiteral("org.freedesktop.DBus.Properties"),
                                QStringLiteral("PropertiesChanged"), &probe,
                                SLOT(changed(QString, QVariantMap, QStringList))));
        // From the middle of a playing playlist, where everything is possible.
        QList<bool> before;
        for (const QString &name : names)
            before.append(property(m_player, name).toBool());
        QCOMPARE(before, (QList<bool>{true, true, true, true, true}));
        probe.propertiesChanged.clear(); // what the previous case's changes announced

        setQueue(queue);
        m_service->setPlaybackState(state);
        QList<bool> now;
        for (const QString &name : names)
            now.append(property(m_player, name).toBool());
        QCOMPARE(now, expected);
        // CanControl stays true in every row.
        QVERIFY(property(m_player, QStringLiteral("CanControl")).toBool());

        // Every flag that changed was announced with its new value, and none that did not.
        QTest::qWait(100);
        // Merging the maps keeps the last value announced for each key.
        QVariantMap announced;
        for (const QVariantMap &changed : probe.propertiesChanged)
            announced.insert(changed);
        for (qsizetype i = 0; i < names.size(); ++i) {
            // A flag appears exactly when its value moved. For "one track", CanGoNext and
            // CanGoPrevious go from true to false and are announced, while CanPlay, CanPause and
            // CanSeek are not.
            QCOMPARE(announced.contains(names.at(i)), before.at(i) != expected.at(i));
            if (announced.contains(names.at(i)))
                QCOMPARE(announced.value(names.at(i)).toBool(), expected.at(i));
        }
        m_probe.disconnect(MprisService::ServiceName, MprisService::ObjectPath,
                           QStringLiteral("org.freedesktop.DBus.Properties"),
                           QStringLiteral("PropertiesChanged"), &probe,
                           SLOT(changed(QString, QVariantMap, QStringList)));
    }

    // The desktop's position bar: Seek moves by an offset, SetPosition to a place in the track
    // it names; both arrive as a position change, or as "next" past the end. Offsets and
    // positions are whatever another program sends: the arithmetic saturates.
    void seeking_data()
    {
        QTest::addColumn<double>("length"); // 0: not measured yet
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<QList<pt::RemoteControlEvent>>("expected");
        using C = RemoteCommand;
        using E = pt::RemoteControlEvent;
        const QString track = QStringLiteral("/com/pulsetide/track/2");
        auto path = [](const QString &text) { return QVariant::fromValue(QDBusObjectPath(text)); };
        // With the length unknown there is no end to clamp to, so the largest offset or position
        // is passed on as kMax microseconds, which is double(kMax) / 1e6 seconds.
        const QList<E> toTheEnd{E(C::ChangePlaybackPosition, double(kMax) / 1e6)};
        // 40 seconds plus 5 seconds lands at 45.
        QTest::newRow("forwards") << 180.0 << "Seek" << QVariantList{qlonglong(5'000'000)}
                                  << QList<E>{E(C::ChangePlaybackPosition, 45.0)};
        // 40 seconds minus 60 seconds would be -20, so it is clamped to 0.
        QTest::newRow("backwards past the start")
            << 180.0 << "Seek" << QVariantList{qlonglong(-60'000'000)}
            << QList<E>{E(C::ChangePlaybackPosition, 0.0)};
        // 40 seconds plus 200 seconds is 240, which is past 180, so it becomes Next.
        QTest::newRow("past the end")
            << 180.0 << "Seek" << QVariantList{qlonglong(200'000'000)} << QList<E>{E(C::NextTrack)};
        // 40,000,000 plus kMax would overflow, saturates at kMax, lies past the end, and becomes
        // Next.
        QTest::newRow("the largest offset")
            << 180.0 << "Seek" << QVariantList{kMax} << QList<E>{E(C::NextTrack)};
        QTest::newRow("the largest offset, length unknown")
            << 0.0 << "Seek" << QVariantList{kMax} << toTheEnd;
        // A far-negative offset clamps to the start.
        QTest::newRow("the smallest offset")
            << 180.0 << "Seek" << QVariantList{kMin} << QList<E>{E(C::ChangePlaybackPosition, 0.0)};
        // SetPosition applies only when the path names the current track, here track 2.
        QTest::newRow("to a position")
            << 180.0 << "SetPosition" << QVariantList{path(track), qlonglong(90'500'000)}
            << QList<E>{E(C::ChangePlaybackPosition, 90.5)};
        // A path naming another track is ignored.
        QTest::newRow("for another track")
            << 180.0 << "SetPosition"
            << QVariantList{path(QStringLiteral("/com/pulsetide/track/1")), qlonglong(10'000'000)}
            << QList<E>{};
        // Unlike Seek, an out-of-range SetPosition is dropped rather than clamped.
        QTest::newRow("before the start")
            << 180.0 << "SetPosition" << QVariantList{path(track), qlonglong(-1)} << QList<E>{};
        // 181 seconds lies past the 180-second track, so it is dropped.
        QTest::newRow("after the end")
            << 180.0 << "SetPosition" << QVariantList{path(track), qlonglong(181'000'000)}
            << QList<E>{};
        QTest::newRow("the largest position")
            << 180.0 << "SetPosition" << QVariantList{path(track), kMax} << QList<E>{};
        QTest::newRow("the largest position, length unknown")
            << 0.0 << "SetPosition" << QVariantList{path(track), kMax} << toTheEnd;
    }
    void seeking()
    {
        QFETCH(double, length);
        QFETCH(QString, method);
        QFETCH(QVariantList, arguments);
        QFETCH(QList<pt::RemoteControlEvent>, expected);
        // The position is still the 40 seconds set by init.
        setQueue(queueAt(2, 3, length));
        const QDBusMessage reply = call(m_player, method, arguments);
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(m_events, expected);
    }

    // Only a loaded track has a position to move: stopped, failed or with nothing chosen, the
    // desktop's seeks do nothing.
    void nothingLoadedNothingSeeks_data()
    {
        QTest::addColumn<pt::PlayerQueueState>("queue");
        QTest::addColumn<AudioEngineState>("state");
        QTest::newRow("nothing chosen") << pt::PlayerQueueState() << AudioEngineState::Playing;
        QTest::newRow("stopped") << queueAt(2, 3) << AudioEngineState::Stopped;
        QTest::newRow("failed") << queueAt(2, 3) << AudioEngineState::Error;
    }
    void nothingLoadedNothingSeeks()
    {
        QFETCH(pt::PlayerQueueState, queue);
        QFETCH(AudioEngineState, state);
        setQueue(queue);
        m_service->setPlaybackState(state);
        // The replies are not checked here, only that no event reached the player.
        call(m_player, QStringLiteral("Seek"), {qlonglong(1'000'000)});
        call(m_player, QStringLiteral("SetPosition"),
             {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/com/pulsetide/track/2"))),
              qlonglong(1'000'000)});
        QVERIFY(m_events.isEmpty());
    }

    // The position is read live and stays within the track; a seek is announced where it
    // landed, never past the end.
    void positionIsLiveAndSeeksAreAnnounced()
    {
        // The 40 seconds set by init reads as 40,000,000 microseconds.
        QCOMPARE(property(m_player, QStringLiteral("Position")).toLongLong(), 40'000'000);
        m_position = 500; // past the end, as a seek target reported before it completes
        // 500 seconds is clamped to the track's 180-second length.
        QCOMPARE(property(m_player, QStringLiteral("Position")).toLongLong(), 180'000'000);

        SignalProbe probe;
        QVERIFY(m_probe.connect(MprisService::ServiceName, MprisService::ObjectPath, m_player,
                                QStringLiteral("Seeked"), &probe, SLOT(seeked(qlonglong))));
        m_position = 12;
        // announceSeeked takes seconds, and the signal carries microseconds.
        m_service->announceSeeked(12);
        // 1e300 seconds is clamped to the end, at 180,000,000 microseconds.
        m_service->announceSeeked(1e300);
        // Bus signals arrive asynchronously, so the comparison retries until they do.
        QTRY_COMPARE(probe.seekedTo, (QList<qlonglong>{12'000'000, 180'000'000}));
        QCOMPARE(property(m_player, QStringLiteral("Position")).toLongLong(), 12'000'000);
    }

    // Nothing but the member's playlists plays, and the player's rate and volume are its own.
    void refusedRequests()
    {
        // A local file URI given to OpenUri must produce no event.
        call(m_player, QStringLiteral("OpenUri"), {QStringLiteral("file:///etc/passwd")});
        QVERIFY(m_events.isEmpty());
        QCOMPARE(property(MprisService::RootInterface, QStringLiteral("SupportedUriSchemes"))
                     .toStringList(),
                 QStringList());
        // Setting Rate must be refused with an error.
        const QDBusMessage set =
            call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                 {m_player, QStringLiteral("Rate"), QVariant::fromValue(QDBusVariant(0.0))});
        QCOMPARE(set.type(), QDBusMessage::ErrorMessage);
        // The rate still reads 1.0 after the refused write.
        QCOMPARE(property(m_player, QStringLiteral("Rate")).toDouble(), 1.0);
        QVERIFY(m_events.isEmpty());
    }
};

QTEST_MAIN(TestMpris)
#include "tst_mpris.moc"
