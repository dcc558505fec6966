#pragma once

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Media/AudioEngine.h"
#include "Platform/Media/NowPlayingInfo.h"
#include "Services/Audio/AudioServiceNotifications.h"
#include "Services/Audio/CurrentTrackInfo.h"
#include "Services/Playlist/Playlist.h"

#include <QObject>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

// The process's one music player: plays a playlist's downloaded track files in order, one
// after the other without a gap, and tells the screens what it does through notifications.
// Every operation is called on the main thread.
class AudioService : public QObject, public pt::AudioEngineDelegate
{
    Q_OBJECT

public:
    // The one player, built on first use (main thread only).
    static AudioService &shared();
    // Runs the handler with the shared player once it is built: now when it is, else right
    // after shared() builds it. What the application wires to the player (the desktop's
    // player controls, the screen kept on) waits for the player that way.
    static void whenSharedBuilt(std::function<void(AudioService &)> handler);
    static bool isSharedBuilt();
    // Test hook: shared() answers this service (not owned) until it is set back to nullptr.
    static void setSharedForTests(AudioService *service);

    // The service drives the engine and is its delegate. Used by shared() and by tests.
    explicit AudioService(std::unique_ptr<pt::AudioEngine> engine, QObject *parent = nullptr);
    ~AudioService() override;

    void playPlaylist(const PlaylistPtr &playlist);
    void playPlaylistAtIndex(const PlaylistPtr &playlist, quint64 index);
    void play(quint64 index);
    void resume();
    void pause();
    void playPause();
    void stop();
    void prev();
    void next();
    void seek(double seconds);

    void beginSeekingBackwards();
    void endSeekingBackwards();
    void beginSeekingForwards();
    void endSeekingForwards();
    // Seconds one hold-to-seek step moves after the skip button has been held this long.
    static double holdToSeekStep(double heldSeconds);

    void remoteControlReceivedWithEvent(const pt::RemoteControlEvent &event);
    void onAudioSessionEvent(const pt::Notification &notification);

    bool playing() const;
    PlaylistPtr activePlaylist() const;
    quint64 currentTrackIndex() const { return m_currentTrackIndex.load(); }
    TrackPtr currentTrack() const;
    TrackPtr previousTrack() const;
    TrackPtr nextTrack() const;
    CurrentTrackInfo currentTrackInfo();
    // The track the player is on, whether it plays, is paused, stopped or failed, and its
    // neighbours in the playlist, as the desktop shows them.
    pt::PlayerQueueState queueState() const;
    bool seeking() const { return m_seeking; }
    bool seekForwards() const { return m_seekForwards; }
    double seekDuration() const { return m_seekDuration; }
    bool pauseDueToInterrupt() const { return m_pauseDueToInterrupt; }
    pt::AudioEngine &engine() const { return *m_engine; }
    // Whether the screen has to stay on (music plays).
    bool idleTimerDisabled() const { return m_idleTimerDisabled; }

    // Documents/Downloads/<the download's file name for the track's audio URL>.
    static QUrl urlForTrack(const TrackPtr &track);

    // pt::AudioEngineDelegate
    QUrl engineExpectsNextUrl() override;
    void engineDidStartNextUrl(const QUrl &fileUrl) override;
    void engineDidChangeState(pt::AudioEngineState state) override;

    // Timings; tests shorten them.
    struct Timings
    {
        std::chrono::milliseconds tick{100};
        std::chrono::milliseconds seekStep{250};
        std::chrono::milliseconds nowPlayingAfterSeek{2000};
        std::chrono::milliseconds playlistFinishedDelay{1500};
    };
    void setTimings(const Timings &timings);

Q_SIGNALS:
    void idleTimerDisabledChanged(bool disabled);
    // Another playlist was made active or another of its tracks became the current one.
    void queueChanged();
    // A seek was asked of the engine (the desktop's player controls show the new position).
    void seeked(double seconds);

private:
    void initialiseAudioSession();
    void postNowPlayingInfo();
    void clearNowPlayingInfo();
    void tick();
    void seekTimerFired();
    void beginSeeking(bool forwards);
    void endSeeking();
    void setIdleTimerDisabled(bool disabled);
    void setCurrentTrackIndex(quint64 index);
    TrackPtr trackAt(quint64 index) const;

    std::unique_ptr<pt::AudioEngine> m_engine;
    Timings m_timings;

    // Guards m_activePlaylist: read on the engine's streaming thread (next file), replaced on
    // the main thread.
    mutable std::mutex m_playlistMutex;
    PlaylistPtr m_activePlaylist;
    // The track that plays. Main thread only, but atomic so that a reader never sees half a
    // word.
    std::atomic<quint64> m_currentTrackIndex = 0;
    // Guards m_readAheadIndex and m_handedOver: the streaming thread hands out the files that
    // follow, the main thread moves the current index along as they start and resets both on
    // every play, skip and stop.
    mutable std::mutex m_readAheadMutex;
    quint64 m_readAheadIndex = 0;
    QList<quint64> m_handedOver; // indexes given to the engine that have not started yet
    // Set on the streaming thread when the last file has been read; the main thread announces
    // the end of the playlist once the engine has played it out and stopped.
    std::atomic<bool> m_playlistEnding = false;
    void resetReadAhead(quint64 index);

    bool m_audioSessionActive = false;
    bool m_seeking = false;
    bool m_seekForwards = false;
    double m_seekDuration = 0;
    std::unique_ptr<QTimer> m_seekTimer;
    bool m_pauseDueToInterrupt = false;
    QTimer m_updateTimer;
    double m_previousAmountPlayed = 0;
    bool m_idleTimerDisabled = false;
    pt::NotificationObserver m_interruptionObserver;
    pt::NotificationObserver m_signOutObserver;
};
