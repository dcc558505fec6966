/*
 * Connects a published MPRIS player to the audio service. It names the player, gives it callbacks
 * that read the engine's played amount and the service's queue state whenever the desktop asks,
 * and forwards the engine's state changes and the service's queue changes and seeks as signals, so
 * that nothing is copied ahead of time.
 */
#include "Services/Audio/AudioServiceMpris.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Media/MprisService.h"
#include "Services/Audio/AudioService.h"

#include <QCoreApplication>

namespace AudioServiceMpris {

namespace {

QString displayName()
{
    const QString name = pt::Bundle::main().infoString(QStringLiteral("CFBundleDisplayName"));
    // An empty or absent display name in the bundle falls back to the application's own name.
    return name.isEmpty() ? QCoreApplication::applicationName() : name;
}

} // namespace

void follow(pt::MprisService &mpris, AudioService &service)
{
    mpris.setIdentity(displayName(), QString::fromLatin1(DesktopEntry));
    mpris.setPositionSource([&service] { return service.engine().playedAmount(); });
    mpris.setQueueSource([&service] { return service.queueState(); });
    QObject::connect(&service.engine(), &pt::AudioEngine::stateChanged, &mpris,
                     &pt::MprisService::setPlaybackState);
    QObject::connect(&service, &AudioService::queueChanged, &mpris,
                     &pt::MprisService::queueChanged);
    QObject::connect(&service, &AudioService::seeked, &mpris, &pt::MprisService::announceSeeked);
}

} // namespace AudioServiceMpris
