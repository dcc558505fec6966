/*
 * Keeps the desktop's MPRIS view in step with the player: the constructor attaches both adaptors
 * and records a first snapshot, start() claims the object path and bus name, and the player pushes
 * changes through setPlaybackState, setQueueSource and queueChanged. Each property is computed on
 * demand from the queue source, or from the now-playing record when none is set, together with the
 * playback state. refresh() compares a fresh snapshot with the last announced one and sends
 * PropertiesChanged for the differences only. Desktop commands come in through the adaptors, are
 * checked against the same Can* answers, and leave as RemoteControlEvents through the handler.
 */
#include "Platform/Media/MprisService.h"

#include "Platform/Media/MediaLogging.h"
#include "Platform/Media/MediaTime.h"
#include "Platform/Media/MprisAdaptors.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <algorithm>

namespace pt {

MprisService::MprisService(CommandHandler handler, QObject *parent)
    : QObject(parent), m_handler(std::move(handler))
{
    // As children of the service, the adaptors are exported by registerObject with ExportAdaptors
    // and destroyed along with it.
    new MprisRootAdaptor(this, this);
    new MprisPlayerAdaptor(this, this);
    // The measured length of a track arrives with the now-playing information.
    connect(&NowPlayingInfoCenter::defaultCenter(), &NowPlayingInfoCenter::nowPlayingInfoChanged,
            this, &MprisService::refresh);
    m_announced = snapshot();
}

MprisService::~MprisService()
{
    // Nothing was claimed if start() failed or never ran.
    if (!m_registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(ObjectPath);
    bus.unregisterService(ServiceName);
}

bool MprisService::start()
{
    if (m_registered)
        return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCInfo(lcMedia) << "No session bus: the desktop's media controls are not offered";
        return false;
    }
    if (!bus.registerObject(ObjectPath, this, QDBusConnection::ExportAdaptors)) {
        qCWarning(lcMedia) << "MPRIS object could not be registered";
        return false;
    }
    // If the name is refused, the object registered just before is withdrawn so nothing stays
    // half-published.
    if (!bus.registerService(ServiceName)) {
        qCWarning(lcMedia) << "MPRIS name is taken:" << bus.lastError().message();
        bus.unregisterObject(ObjectPath);
        return false;
    }
    m_registered = true;
    return true;
}

void MprisService::setIdentity(const QString &identity, const QString &desktopEntry)
{
    m_identity = identity;
    m_desktopEntry = desktopEntry;
}

void MprisService::setQueueSource(QueueSource source)
{
    m_queueSource = std::move(source);
    refresh();
}

void MprisService::setPlaybackState(AudioEngineState state)
{
    if (m_state == state)
        return;
    m_state = state;
    // PlaybackStatus is announced here directly because it is not part of the Snapshot that
    // refresh compares.
    announce({{QStringLiteral("PlaybackStatus"), playbackStatus()}});
    refresh(); // seeking is offered only while a track is loaded
}

PlayerQueueState MprisService::queue() const
{
    if (m_queueSource)
        return m_queueSource();
    // Without a queue source there is nothing to step through, so Next and Previous are reported
    // unavailable.
    return {NowPlayingInfoCenter::defaultCenter().nowPlayingInfo(), false, false};
}

QString MprisService::playbackStatus() const
{
    switch (m_state) {
    case AudioEngineState::Playing:
        return QStringLiteral("Playing");
    case AudioEngineState::Paused:
        return QStringLiteral("Paused");
    case AudioEngineState::Stopped:
    // Error is published as Stopped, since MPRIS status has only Playing, Paused and Stopped.
    case AudioEngineState::Error:
        break;
    }
    return QStringLiteral("Stopped");
}

QString MprisService::currentTrackId() const
{
    const PlayerQueueState state = queue();
    if (!state.currentItem)
        return {};
    // Built from the album track number alone, e.g. track 7 gives /com/pulsetide/track/7.
    return QStringLiteral("/com/pulsetide/track/%1").arg(state.currentItem->albumTrackNumber);
}

double MprisService::currentLength() const
{
    const PlayerQueueState state = queue();
    if (!state.currentItem)
        return 0;
    const double length = state.currentItem->playbackDurationSeconds;
    // Zero, negative, NaN or infinite lengths all become 0, meaning unknown, which keeps
    // mpris:length out of Metadata.
    return length > 0 && std::isfinite(length) ? length : 0;
}

QVariantMap MprisService::metadata() const
{
    const PlayerQueueState state = queue();
    if (!state.currentItem)
        return {};
    const NowPlayingInfo &item = *state.currentItem;
    QVariantMap map;
    map.insert(QStringLiteral("mpris:trackid"),
               QVariant::fromValue(QDBusObjectPath(currentTrackId())));
    // An empty title or artist is left out rather than sent empty; xesam:artist is a list even for
    // one name.
    if (!item.title.isEmpty())
        map.insert(QStringLiteral("xesam:title"), item.title);
    if (!item.artist.isEmpty())
        map.insert(QStringLiteral("xesam:artist"), QStringList{item.artist});
    // The unsigned track number is capped at int's maximum before it goes out as a D-Bus int32.
    map.insert(QStringLiteral("xesam:trackNumber"),
               int(std::min<quint64>(item.albumTrackNumber, std::numeric_limits<int>::max())));
    // A track that has not played yet (or failed to) has no measured length.
    if (const double length = currentLength(); length > 0)
        map.insert(QStringLiteral("mpris:length"), MediaTime::microsecondsFromSeconds(length));
    return map;
}

qlonglong MprisService::positionMicroseconds() const
{
    const PlayerQueueState state = queue();
    if (!state.currentItem)
        return 0;
    // The position source, when set, is read live; otherwise the elapsed time stored with the item
    // is used.
    const double seconds =
        m_positionSource ? m_positionSource() : state.currentItem->elapsedPlaybackTimeSeconds;
    const qint64 position = MediaTime::microsecondsFromSeconds(seconds);
    const double length = currentLength();
    // Capped at the length, e.g. 185.4 s played of a 185 s track reports 185 s in microseconds.
    return length > 0 ? std::min(position, MediaTime::microsecondsFromSeconds(length)) : position;
}

bool MprisService::canPlay() const
{
    return queue().currentItem.has_value();
}

bool MprisService::canGoNext() const
{
    return queue().hasNext;
}

bool MprisService::canGoPrevious() const
{
    return queue().hasPrevious;
}

bool MprisService::canSeek() const
{
    // Only a loaded track has a position to move.
    return (m_state == AudioEngineState::Playing || m_state == AudioEngineState::Paused) &&
           canPlay();
}

void MprisService::perform(const RemoteControlEvent &event)
{
    if (m_handler)
        m_handler(event);
}

void MprisService::next()
{
    if (canGoNext())
        perform(RemoteCommand::NextTrack);
}

void MprisService::previous()
{
    if (canGoPrevious())
        perform(RemoteCommand::PreviousTrack);
}

void MprisService::seekBy(qlonglong offsetMicroseconds)
{
    if (!canSeek())
        return;
    // The saturating add keeps a huge offset from overflowing.
    const qint64 target = MediaTime::saturatingAdd(positionMicroseconds(), offsetMicroseconds);
    // Past the end goes on to the next track (the last one ends the playlist); before the
    // start, to the start.
    const double length = currentLength();
    // E.g. 170 s into a 180 s track, an offset of +15 s targets 185 s, past the end, so NextTrack
    // is sent instead; with an unknown length the target goes through as a position.
    if (length > 0 && target > MediaTime::microsecondsFromSeconds(length)) {
        perform(RemoteCommand::NextTrack);
        return;
    }
    // A target before the start, e.g. 3 s in with an offset of -10 s, becomes 0 s.
    perform({RemoteCommand::ChangePlaybackPosition,
             MediaTime::secondsFromMicroseconds(std::max<qint64>(0, target))});
}

void MprisService::setPosition(const QString &trackId, qlonglong positionMicroseconds)
{
    if (!canSeek() || trackId != currentTrackId() || positionMicroseconds < 0)
        return; // a stale request for a track that no longer plays, or nonsense
    const double length = currentLength();
    // Unlike seekBy, a position past the known length is ignored rather than turned into
    // NextTrack; with an unknown length any non-negative position passes.
    if (length > 0 && positionMicroseconds > MediaTime::microsecondsFromSeconds(length))
        return;
    perform({RemoteCommand::ChangePlaybackPosition,
             MediaTime::secondsFromMicroseconds(positionMicroseconds)});
}

void MprisService::announceSeeked(double seconds)
{
    if (!m_registered)
        return;
    const double length = currentLength();
    qint64 position = MediaTime::microsecondsFromSeconds(seconds);
    // Capped the same way as positionMicroseconds, so the signal and a later Position read agree.
    if (length > 0)
        position = std::min(position, MediaTime::microsecondsFromSeconds(length));
    QDBusMessage signal =
        QDBusMessage::createSignal(ObjectPath, PlayerInterface, QStringLiteral("Seeked"));
    signal << qlonglong(position);
    QDBusConnection::sessionBus().send(signal);
}

MprisService::Snapshot MprisService::snapshot() const
{
    // Position is not captured: it is only answered when read and reported through Seeked.
    return {metadata(), canPlay(), canGoNext(), canGoPrevious(), canSeek()};
}

void MprisService::refresh()
{
    const Snapshot now = snapshot();
    QVariantMap changed;
    if (now.metadata != m_announced.metadata)
        changed.insert(QStringLiteral("Metadata"), now.metadata);
    const auto flag = [&changed](const char *name, bool was, bool is) {
        if (was != is)
            changed.insert(QLatin1String(name), is);
    };
    flag("CanPlay", m_announced.canPlay, now.canPlay);
    // CanPause uses canPlay's values because canPause() returns canPlay().
    flag("CanPause", m_announced.canPlay, now.canPlay);
    flag("CanGoNext", m_announced.canGoNext, now.canGoNext);
    flag("CanGoPrevious", m_announced.canGoPrevious, now.canGoPrevious);
    flag("CanSeek", m_announced.canSeek, now.canSeek);
    // Stored even while unregistered, so after start() only later changes are announced.
    m_announced = now;
    if (!changed.isEmpty())
        announce(changed);
}

void MprisService::announce(const QVariantMap &changedProperties)
{
    if (!m_registered)
        return;
    QDBusMessage signal =
        QDBusMessage::createSignal(ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // The empty list is the invalidated-properties argument; each changed value is sent in full.
    signal << PlayerInterface << changedProperties << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

} // namespace pt
