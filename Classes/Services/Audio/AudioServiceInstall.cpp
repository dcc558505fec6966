#include "Services/Audio/AudioServiceInstall.h"

#include "App/AppServices.h"
#include "Platform/UI/Application.h"
#include "Services/Audio/AudioService.h"

#ifdef PT_HAVE_MPRIS
#include "Platform/Media/MprisService.h"
#endif

namespace {

pt::RemoteCommand commandFor(RemoteControlEvent event)
{
    switch (event) {
    case RemoteControlEvent::Play:
        return pt::RemoteCommand::Play;
    case RemoteControlEvent::Pause:
        return pt::RemoteCommand::Pause;
    case RemoteControlEvent::TogglePlayPause:
        return pt::RemoteCommand::TogglePlayPause;
    case RemoteControlEvent::Stop:
        return pt::RemoteCommand::Stop;
    case RemoteControlEvent::NextTrack:
        return pt::RemoteCommand::NextTrack;
    case RemoteControlEvent::PreviousTrack:
        return pt::RemoteCommand::PreviousTrack;
    case RemoteControlEvent::BeginSeekingBackward:
        return pt::RemoteCommand::BeginSeekingBackward;
    case RemoteControlEvent::EndSeekingBackward:
        return pt::RemoteCommand::EndSeekingBackward;
    case RemoteControlEvent::BeginSeekingForward:
        return pt::RemoteCommand::BeginSeekingForward;
    case RemoteControlEvent::EndSeekingForward:
        return pt::RemoteCommand::EndSeekingForward;
    }
    return pt::RemoteCommand::TogglePlayPause;
}

class AudioRemoteControls final : public RemoteControlReceiver
{
public:
    void remoteControlReceivedWithEvent(RemoteControlEvent event) override
    {
        AudioService::shared().remoteControlReceivedWithEvent(commandFor(event));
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
