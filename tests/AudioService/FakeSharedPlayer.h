#pragma once

#include "Services/Audio/AudioService.h"
#include "tests/AudioService/FakeAudioEngine.h"
#include "tests/AudioService/PlaylistFixture.h"

// The process's player, for as long as this object lives: a service over a FakeAudioEngine,
// answered by AudioService::shared(), for screens that host the mini player.
class FakeSharedPlayer
{
public:
    FakeSharedPlayer() : m_service(makeEngine()) { AudioService::setSharedForTests(&m_service); }
    ~FakeSharedPlayer() { AudioService::setSharedForTests(nullptr); }
    FakeSharedPlayer(const FakeSharedPlayer &) = delete;
    FakeSharedPlayer &operator=(const FakeSharedPlayer &) = delete;

    // A playlist of that many tracks plays, as the engine reports once its pipeline plays.
    void startPlaying(int tracks)
    {
        m_service.playPlaylistAtIndex(makePlaylist(tracks), 0);
        m_engine->report(pt::AudioEngineState::Playing);
    }

    AudioService &service() { return m_service; }
    FakeAudioEngine &engine() { return *m_engine; }

private:
    std::unique_ptr<pt::AudioEngine> makeEngine()
    {
        auto engine = std::make_unique<FakeAudioEngine>();
        m_engine = engine.get();
        return engine;
    }

    FakeAudioEngine *m_engine = nullptr; // owned by m_service
    AudioService m_service;
};
