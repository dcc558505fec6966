#include "Platform/Media/MprisAdaptors.h"

#include "Platform/Media/MprisService.h"

namespace pt {

MprisRootAdaptor::MprisRootAdaptor(QObject *parent) : QDBusAbstractAdaptor(parent) {}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService *service, QObject *parent)
    : QDBusAbstractAdaptor(parent), m_service(service)
{
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    return m_service->playbackStatus();
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    return m_service->metadata();
}

qlonglong MprisPlayerAdaptor::position() const
{
    return m_service->positionMicroseconds();
}

void MprisPlayerAdaptor::Next()
{
    m_service->perform(RemoteCommand::NextTrack);
}

void MprisPlayerAdaptor::Previous()
{
    m_service->perform(RemoteCommand::PreviousTrack);
}

void MprisPlayerAdaptor::Pause()
{
    // MPRIS "Pause" must not start playback, whereas the player's pause command toggles.
    if (m_service->playbackStatus() == QLatin1String("Playing"))
        m_service->perform(RemoteCommand::Pause);
}

void MprisPlayerAdaptor::PlayPause()
{
    m_service->perform(RemoteCommand::TogglePlayPause);
}

void MprisPlayerAdaptor::Stop()
{
    m_service->perform(RemoteCommand::Stop);
}

void MprisPlayerAdaptor::Play()
{
    if (m_service->playbackStatus() != QLatin1String("Playing"))
        m_service->perform(RemoteCommand::Play);
}

void MprisPlayerAdaptor::Seek(qlonglong offset)
{
    m_service->seekBy(offset);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &track, qlonglong position)
{
    m_service->setPosition(track.path(), position);
}

} // namespace pt
