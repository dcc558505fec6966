/*
 * Forwards every MPRIS property read and method call from the two D-Bus adaptors to the
 * MprisService they were built with, which holds all state. Play, Pause and PlayPause also check
 * the service's Can* answers and playback status first, so a desktop command the player cannot
 * honour is dropped without error.
 */
#include "Platform/Media/MprisAdaptors.h"

#include "Platform/Media/MprisService.h"

namespace pt {

MprisRootAdaptor::MprisRootAdaptor(MprisService *service, QObject *parent)
    : QDBusAbstractAdaptor(parent), m_service(service)
{
}

QString MprisRootAdaptor::identity() const
{
    return m_service->identity();
}

QString MprisRootAdaptor::desktopEntry() const
{
    return m_service->desktopEntry();
}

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

// MPRIS positions are in microseconds; the service converts the player's seconds and clamps them
// to the known length.
qlonglong MprisPlayerAdaptor::position() const
{
    return m_service->positionMicroseconds();
}

bool MprisPlayerAdaptor::canGoNext() const
{
    return m_service->canGoNext();
}

bool MprisPlayerAdaptor::canGoPrevious() const
{
    return m_service->canGoPrevious();
}

bool MprisPlayerAdaptor::canPlay() const
{
    return m_service->canPlay();
}

bool MprisPlayerAdaptor::canPause() const
{
    return m_service->canPause();
}

bool MprisPlayerAdaptor::canSeek() const
{
    return m_service->canSeek();
}

void MprisPlayerAdaptor::Next()
{
    m_service->next();
}

void MprisPlayerAdaptor::Previous()
{
    m_service->previous();
}

void MprisPlayerAdaptor::Pause()
{
    // MPRIS "Pause" must not start playback, whereas the player's pause command toggles.
    if (m_service->canPause() && m_service->playbackStatus() == QLatin1String("Playing"))
        m_service->perform(RemoteCommand::Pause);
}

void MprisPlayerAdaptor::PlayPause()
{
    if (m_service->canPlay())
        m_service->perform(RemoteCommand::TogglePlayPause);
}

void MprisPlayerAdaptor::Stop()
{
    m_service->perform(RemoteCommand::Stop);
}

// Play on a track that already plays does nothing, so a second Play never reaches the player as a
// restart.
void MprisPlayerAdaptor::Play()
{
    if (m_service->canPlay() && m_service->playbackStatus() != QLatin1String("Playing"))
        m_service->perform(RemoteCommand::Play);
}

void MprisPlayerAdaptor::Seek(qlonglong offset)
{
    m_service->seekBy(offset);
}

// The path is passed as a string so the service can compare it with currentTrackId and ignore a
// request for a track that has since changed.
void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &track, qlonglong position)
{
    m_service->setPosition(track.path(), position);
}

} // namespace pt
