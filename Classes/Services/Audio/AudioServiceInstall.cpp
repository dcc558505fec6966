#include "Services/Audio/AudioServiceInstall.h"

#include "App/AppServices.h"
#include "Platform/Media/MediaKeys.h"
#include "Platform/Media/RemoteControlCenter.h"
#include "Platform/UI/Application.h"
#include "Services/Audio/AudioService.h"

#include <QCoreApplication>

#ifdef PT_HAVE_DESKTOP_BUS
#include "Platform/Media/MprisService.h"
#include "Platform/Media/ScreenSaverInhibitor.h"
#include "Services/Audio/AudioServiceMpris.h"
#endif

namespace {

class AudioRemoteControls final : public RemoteControlReceiver
{
public:
    void remoteControlReceivedWithEvent(const RemoteControlEvent &event) override
    {
        AudioService::shared().remoteControlReceivedWithEvent(event);
    }
};

#ifdef PT_HAVE_DESKTOP_BUS
// The desktop's side: the player over MPRIS, whose commands enter as remote-control events
// like the media keys', and the screensaver held off while the screen has to stay on.
void publishOnTheSessionBus(AudioService &service)
{
    auto *mpris = new pt::MprisService(
        [](const pt::RemoteControlEvent &event) { pt::RemoteControlCenter::shared().send(event); },
        &service);
    AudioServiceMpris::follow(*mpris, service);
    mpris->start();

    auto *inhibitor = new pt::ScreenSaverInhibitor(QStringLiteral("pulsetide"),
                                                   QStringLiteral("Playing music"), &service);
    QObject::connect(&pt::Application::shared(), &pt::Application::idleTimerDisabledChanged,
                     inhibitor, &pt::ScreenSaverInhibitor::setInhibited);
}
#endif

} // namespace

namespace AudioServiceInstall {

void install()
{
    static AudioRemoteControls receiver;
    AppServices::setRemoteControls(&receiver);
    static bool installed = false; // the process-wide parts below are made once
    if (installed)
        return;
    installed = true;
    // The keys reach the player through the remote controls; the first one builds it.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(new pt::MediaKeyFilter(application));
    // The player itself, with its engine and the desktop's controls, waits for its first use.
    AudioService::whenSharedBuilt([](AudioService &service) {
        QObject::connect(&service, &AudioService::idleTimerDisabledChanged,
                         &pt::Application::shared(), &pt::Application::setIdleTimerDisabled);
#ifdef PT_HAVE_DESKTOP_BUS
        publishOnTheSessionBus(service);
#endif
    });
}

} // namespace AudioServiceInstall
