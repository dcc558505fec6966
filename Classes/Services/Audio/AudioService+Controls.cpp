/*
 * Handles hold-to-seek, remote control commands and audio interruptions for AudioService. Seeking
 * runs on a timer that beginSeeking creates and endSeeking destroys, and each fire moves the
 * position by a step that grows with the hold. Remote commands map onto the player's own methods.
 * An interruption pauses playback and resumes it afterwards only if it had been playing.
 */
#include "Platform/Media/AudioSession.h"
#include "Services/Audio/AudioService.h"

void AudioService::beginSeekingBackwards()
{
    beginSeeking(false);
}

void AudioService::endSeekingBackwards()
{
    endSeeking();
}

void AudioService::beginSeekingForwards()
{
    beginSeeking(true);
}

void AudioService::endSeekingForwards()
{
    endSeeking();
}

double AudioService::holdToSeekStep(double heldSeconds)
{
    // The longer the button is held, the faster the track moves.
    if (heldSeconds < 3)
        return 0.5;
    if (heldSeconds < 5)
        return 1;
    if (heldSeconds < 8)
        return 2;
    return 5;
}

void AudioService::beginSeeking(bool forwards)
{
    m_seeking = true;
    m_seekForwards = forwards;
    m_seekDuration = 0;
    // Replacing the pointer destroys any earlier timer, so a second begin without an end still
    // leaves just one timer running.
    m_seekTimer = std::make_unique<QTimer>();
    connect(m_seekTimer.get(), &QTimer::timeout, this, &AudioService::seekTimerFired);
    m_seekTimer->start(m_timings.seekStep);
}

void AudioService::endSeeking()
{
    m_seeking = false;
    m_seekDuration = 0;
    // Destroying the timer stops further fires.
    m_seekTimer.reset();
}

void AudioService::seekTimerFired()
{
    if (!m_seeking)
        return;
    // The hold grows by 0.25 per fire: after sixteen fires it is 4.0, so holdToSeekStep gives 1
    // second per fire.
    m_seekDuration += 0.25;
    const double step = holdToSeekStep(m_seekDuration);
    const double played = m_engine->playedAmount();
    seek(m_seekForwards ? played + step : played - step);
}

void AudioService::remoteControlReceivedWithEvent(const pt::RemoteControlEvent &event)
{
    using pt::RemoteCommand;
    switch (event.command) {
    case RemoteCommand::Play:
    case RemoteCommand::Pause:
    case RemoteCommand::TogglePlayPause:
        playPause();
        break;
    case RemoteCommand::Stop:
        stop();
        break;
    case RemoteCommand::NextTrack:
        next();
        break;
    case RemoteCommand::PreviousTrack:
        prev();
        break;
    case RemoteCommand::BeginSeekingBackward:
        beginSeekingBackwards();
        break;
    case RemoteCommand::EndSeekingBackward:
        endSeekingBackwards();
        break;
    case RemoteCommand::BeginSeekingForward:
        beginSeekingForwards();
        break;
    case RemoteCommand::EndSeekingForward:
        endSeekingForwards();
        break;
    case RemoteCommand::ChangePlaybackPosition:
        // The desktop's position bar; only a track that plays or is paused has a position.
        if (m_engine->state() == pt::AudioEngineState::Playing ||
            m_engine->state() == pt::AudioEngineState::Paused)
            seek(event.positionSeconds);
        break;
    }
}

void AudioService::onAudioSessionEvent(const pt::Notification &notification)
{
    const int type = notification.userInfo.value(pt::AudioSession::InterruptionTypeKey).toInt();
    // Only a pause taken while playing is flagged, so the end of an interruption does not start a
    // player the member had paused.
    if (type == pt::AudioSession::InterruptionBegan) {
        if (playing())
            m_pauseDueToInterrupt = true;
        pause();
    } else if (m_pauseDueToInterrupt) {
        resume();
        m_pauseDueToInterrupt = false;
    }
}
