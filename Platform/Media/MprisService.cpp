#include "Platform/Media/MprisService.h"

#include "Platform/Media/MediaLogging.h"
#include "Platform/Media/MprisAdaptors.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <algorithm>

namespace pt {

MprisService::MprisService(CommandHandler handler, QObject *parent)
    : QObject(parent), m_handler(std::move(handler))
{
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this, this);
    connect(&NowPlayingInfoCenter::defaultCenter(), &NowPlayingInfoCenter::nowPlayingInfoChanged,
            this, &MprisService::nowPlayingChanged);
}

MprisService::~MprisService()
{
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
    if (!bus.registerService(ServiceName)) {
        qCWarning(lcMedia) << "MPRIS name is taken:" << bus.lastError().message();
        bus.unregisterObject(ObjectPath);
        return false;
    }
    m_registered = true;
    return true;
}

void MprisService::setPlaybackState(AudioEngineState state)
{
    if (m_state == state)
        return;
    m_state = state;
    announce({{QStringLiteral("PlaybackStatus"), playbackStatus()}});
}

QString MprisService::playbackStatus() const
{
    switch (m_state) {
    case AudioEngineState::Playing:
        return QStringLiteral("Playing");
    case AudioEngineState::Paused:
        return QStringLiteral("Paused");
    case AudioEngineState::Stopped:
    case AudioEngineState::Error:
        break;
    }
    return QStringLiteral("Stopped");
}

QString MprisService::currentTrackId() const
{
    const auto &info = NowPlayingInfoCenter::defaultCenter().nowPlayingInfo();
    if (!info)
        return {};
    return QStringLiteral("/com/pulsetide/track/%1").arg(info->albumTrackNumber);
}

QVariantMap MprisService::metadata() const
{
    const auto &info = NowPlayingInfoCenter::defaultCenter().nowPlayingInfo();
    if (!info)
        return {};
    QVariantMap map;
    map.insert(QStringLiteral("mpris:trackid"),
               QVariant::fromValue(QDBusObjectPath(currentTrackId())));
    if (!info->title.isEmpty())
        map.insert(QStringLiteral("xesam:title"), info->title);
    if (!info->artist.isEmpty())
        map.insert(QStringLiteral("xesam:artist"), QStringList{info->artist});
    map.insert(QStringLiteral("xesam:trackNumber"), int(info->albumTrackNumber));
    map.insert(QStringLiteral("mpris:length"),
               qlonglong(info->playbackDurationSeconds * 1'000'000.0));
    return map;
}

qlonglong MprisService::positionMicroseconds() const
{
    const auto &info = NowPlayingInfoCenter::defaultCenter().nowPlayingInfo();
    if (!info)
        return 0;
    const double seconds = m_positionSource ? m_positionSource() : info->elapsedPlaybackTimeSeconds;
    return qlonglong(seconds * 1'000'000.0);
}

void MprisService::perform(const RemoteControlEvent &event)
{
    if (m_handler)
        m_handler(event);
}

void MprisService::seekBy(qlonglong offsetMicroseconds)
{
    const auto &info = NowPlayingInfoCenter::defaultCenter().nowPlayingInfo();
    if (!info)
        return;
    const double target = double(positionMicroseconds() + offsetMicroseconds) / 1'000'000.0;
    // Past the end goes on to the next track; before the start, to the start.
    if (info->playbackDurationSeconds > 0 && target > info->playbackDurationSeconds)
        perform(RemoteCommand::NextTrack);
    else
        perform({RemoteCommand::ChangePlaybackPosition, std::max(0.0, target)});
}

void MprisService::setPosition(const QString &trackId, qlonglong positionMicroseconds)
{
    const auto &info = NowPlayingInfoCenter::defaultCenter().nowPlayingInfo();
    if (!info || trackId != currentTrackId() || positionMicroseconds < 0)
        return; // a stale request for a track that no longer plays, or nonsense
    const double target = double(positionMicroseconds) / 1'000'000.0;
    if (info->playbackDurationSeconds > 0 && target > info->playbackDurationSeconds)
        return;
    perform({RemoteCommand::ChangePlaybackPosition, target});
}

void MprisService::announceSeeked(double seconds)
{
    if (!m_registered)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        ObjectPath, QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Seeked"));
    signal << qlonglong(std::max(0.0, seconds) * 1'000'000.0);
    QDBusConnection::sessionBus().send(signal);
}

void MprisService::nowPlayingChanged()
{
    announce({{QStringLiteral("Metadata"), metadata()}});
}

void MprisService::announce(const QVariantMap &changedProperties)
{
    if (!m_registered)
        return;
    QDBusMessage signal =
        QDBusMessage::createSignal(ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << changedProperties << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

} // namespace pt
