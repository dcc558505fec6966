#include "Services/Audio/AudioServiceInstall.h"

#include "App/AppServices.h"
#include "Platform/UI/Application.h"
#include "Services/Audio/AudioService.h"

#ifdef PT_HAVE_MPRIS
#include "Platform/Media/MprisService.h"
#endif

namespace {

class AudioRemoteControls final : public RemoteControlReceiver
{
public:
    void remoteControlReceivedWithEvent(RemoteControlEvent event) override
    {
        AudioService::shared().remoteControlReceivedWithEvent(event);
    }
};

} // namespace

namespace AudioServiceInstall {

void install()
{
    static AudioRemoteControls receiver;
    AppServices::setRemoteControls(&receiver);
    AudioService &service = AudioService::shared();
    QObject::connect(&service, &AudioService::idleTimerDisabledChanged, &pt::Application::shared(),
                     &pt::Application::setIdleTimerDisabled);
}

} // namespace AudioServiceInstall
