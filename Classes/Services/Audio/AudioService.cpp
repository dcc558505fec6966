#include "Services/Audio/AudioService.h"

#include "Platform/Core/AppPaths.h"
#include "Platform/Core/Dispatch.h"
#include "Platform/Media/AudioEngineModule.h"
#include "Platform/Media/AudioSession.h"
#include "Services/Account/AccountService.h"
#include "Services/Download/DownloadFiles.h"

#include <QDir>

using pt::AudioEngineState;

namespace {

// Pressing previous this far into a track restarts it instead of going back.
constexpr double kRestartThresholdSeconds = 3.0;

AudioService *g_sharedForTests = nullptr; // main thread only
AudioService *g_shared = nullptr;         // main thread only

// What the application wires to the shared service once it exists; main thread only.
QList<std::function<void(AudioService &)>> &builtHandlers()
{
    static QList<std::function<void(AudioService &)>> handlers;
    return handlers;
}

pt::NowPlayingInfo nowPlayingInfoFor(const TrackPtr &track, quint64 trackNumber,
                                     double lengthSeconds, double elapsedSeconds)
{
    pt::NowPlayingInfo nowPlaying;
    if (track) {
        nowPlaying.title = track->title();
        nowPlaying.artist = track->artist();
        nowPlaying.playbackDurationSeconds = lengthSeconds;
    }
    nowPlaying.albumTrackNumber = trackNumber;
    nowPlaying.elapsedPlaybackTimeSeconds = elapsedSeconds;
    return nowPlaying;
}

} // namespace

void AudioService::setSharedForTests(AudioService *service)
{
    g_sharedForTests = service;
}

AudioService &AudioService::shared()
{
    if (g_sharedForTests)
        return *g_sharedForTests;
    if (!g_shared) {
        // Built on first use, which loads and starts the audio engine. Kept to the end of the
        // process on purpose: tearing the player down during static destruction would run
        // its engine and bus clean-up after the application object is gone.
        g_shared = new AudioService(pt::makeAudioEngine());
        for (const auto &handler : std::exchange(builtHandlers(), {}))
            handler(*g_shared);
    }
    return *g_shared;
}

void AudioService::whenSharedBuilt(std::function<void(AudioService &)> handler)
{
    if (!handler)
        return;
    if (g_shared)
        handler(*g_shared);
    else
        builtHandlers().append(std::move(handler));
}

bool AudioService::isSharedBuilt()
{
    return g_shared != nullptr;
}

AudioService::AudioService(std::unique_ptr<pt::AudioEngine> engine, QObject *parent)
    : QObject(parent), m_engine(std::move(engine))
{
    qRegisterMetaType<CurrentTrackInfo>();
    m_engine->setDelegate(this);
    m_interruptionObserver = pt::NotificationCenter::defaultCenter().addObserver(
        pt::AudioSession::InterruptionNotification, [this](const pt::Notification &notification) {
            // Interruptions may be announced from any thread; the player lives on the main one.
            QMetaObject::invokeMethod(
                this, [this, notification] { onAudioSessionEvent(notification); },
                Qt::QueuedConnection);
        });
    // The music of a class is the member's: it does not play on once the member signs out.
    m_signOutObserver = pt::NotificationCenter::defaultCenter().addObserver(
        AccountService::SignedOutNotification, [this](const pt::Notification &) {
            QMetaObject::invokeMethod(this, &AudioService::stop,
                                      pt::Dispatch::isMainThread() ? Qt::DirectConnection
                                                                   : Qt::QueuedConnection);
        });
    connect(&m_updateTimer, &QTimer::timeout, this, &AudioService::tick);
    m_updateTimer.start(m_timings.tick);
}

AudioService::~AudioService()
{
    m_interruptionObserver.reset();
    m_signOutObserver.reset();
    // Stopping first ends the streaming threads, the only other callers of the delegate.
    m_engine->stop();
    m_engine->setDelegate(nullptr);
}

void AudioService::setTimings(const Timings &timings)
{
    m_timings = timings;
    m_updateTimer.start(m_timings.tick);
}

QUrl AudioService::urlForTrack(const TrackPtr &track)
{
    if (!track)
        return {};
    const QString path =
        QStringLiteral("%1/Downloads/%2")
            .arg(pt::AppPaths::documents(), DownloadFiles::fileNameForUrl(track->audioURL()));
    return QUrl::fromLocalFile(QDir::cleanPath(path));
}

void AudioService::initialiseAudioSession()
{
    // The desktop has no session to claim: the audio server mixes every program's output.
    m_audioSessionActive = true;
}

PlaylistPtr AudioService::activePlaylist() const
{
    std::lock_guard lock(m_playlistMutex);
    return m_activePlaylist;
}

TrackPtr AudioService::trackAt(quint64 index) const
{
    const PlaylistPtr playlist = activePlaylist();
    if (!playlist)
        return {};
    const TrackList tracks = playlist->tracks();
    return index < quint64(tracks.size()) ? tracks.at(qsizetype(index)) : TrackPtr();
}

TrackPtr AudioService::currentTrack() const
{
    return trackAt(m_currentTrackIndex.load());
}

TrackPtr AudioService::previousTrack() const
{
    const quint64 index = m_currentTrackIndex.load();
    return index == 0 ? TrackPtr() : trackAt(index - 1);
}

TrackPtr AudioService::nextTrack() const
{
    return trackAt(m_currentTrackIndex.load() + 1);
}

bool AudioService::playing() const
{
    return m_engine->state() == AudioEngineState::Playing;
}

void AudioService::playPlaylist(const PlaylistPtr &playlist)
{
    playPlaylistAtIndex(playlist, 0);
}

void AudioService::playPlaylistAtIndex(const PlaylistPtr &playlist, quint64 index)
{
    if (!playlist)
        return;
    initialiseAudioSession();
    {
        std::lock_guard lock(m_playlistMutex);
        m_activePlaylist = playlist;
    }
    Q_EMIT queueChanged();
    if (index < quint64(playlist->tracks().size()))
        play(index);
}

void AudioService::play(quint64 index)
{
    initialiseAudioSession();
    const TrackPtr track = trackAt(index);
    if (!track)
        return;
    setCurrentTrackIndex(index);
    resetReadAhead(index);
    m_engine->play(urlForTrack(track));
}

void AudioService::resume()
{
    if (m_engine->state() == AudioEngineState::Paused)
        m_engine->resume();
    else
        play(m_currentTrackIndex.load());
}

void AudioService::pause()
{
    m_engine->pause();
}

void AudioService::playPause()
{
    if (playing())
        pause();
    else
        resume();
}

void AudioService::stop()
{
    m_engine->stop();
}

void AudioService::prev()
{
    if (m_engine->state() == AudioEngineState::Paused)
        m_engine->stop();
    if (m_engine->playedAmount() >= kRestartThresholdSeconds) {
        seek(0);
        return;
    }
    if (const TrackPtr previous = previousTrack()) {
        setCurrentTrackIndex(m_currentTrackIndex.load() - 1);
        resetReadAhead(m_currentTrackIndex);
        m_engine->setNextUrl(urlForTrack(previous), true);
        return;
    }
    seek(0);
}

void AudioService::next()
{
    const bool wasPaused = m_engine->state() == AudioEngineState::Paused;
    if (wasPaused)
        m_engine->stop();
    if (const TrackPtr following = nextTrack()) {
        setCurrentTrackIndex(m_currentTrackIndex.load() + 1);
        resetReadAhead(m_currentTrackIndex);
        seek(0);
        if (!wasPaused)
            m_engine->setNextUrl(urlForTrack(following), true);
        return;
    }
    setCurrentTrackIndex(0);
    resetReadAhead(0);
    stop();
}

void AudioService::seek(double seconds)
{
    m_engine->seek(seconds);
    Q_EMIT seeked(seconds);
    // The desktop extrapolates the elapsed time from the last report; correct it once the
    // seek has settled.
    pt::Dispatch::mainAfter(m_timings.nowPlayingAfterSeek, this, [this] {
        // A player stopped in the meantime has cleared its information; it stays cleared.
        const AudioEngineState state = m_engine->state();
        if (state == AudioEngineState::Playing || state == AudioEngineState::Paused)
            postNowPlayingInfo();
    });
}

void AudioService::resetReadAhead(quint64 index)
{
    std::lock_guard lock(m_readAheadMutex);
    m_readAheadIndex = index;
    m_handedOver.clear();
    m_playlistEnding = false;
}

QUrl AudioService::engineExpectsNextUrl()
{
    // Streaming thread: memory only, answered at once. The current index moves only when the
    // file starts to play (engineDidStartNextUrl): files are read seconds, for short ones the
    // whole file, before they are heard.
    const PlaylistPtr playlist = activePlaylist();
    const TrackList tracks = playlist ? playlist->tracks() : TrackList();
    std::lock_guard lock(m_readAheadMutex);
    const quint64 index = m_readAheadIndex + 1;
    if (index < quint64(tracks.size())) {
        m_readAheadIndex = index;
        m_handedOver.append(index);
        return urlForTrack(tracks.at(qsizetype(index)));
    }
    m_playlistEnding = true;
    return {};
}

void AudioService::engineDidStartNextUrl(const QUrl &)
{
    std::optional<quint64> started;
    {
        std::lock_guard lock(m_readAheadMutex);
        if (!m_handedOver.isEmpty())
            started = m_handedOver.takeFirst();
    }
    if (started)
        setCurrentTrackIndex(*started);
}

void AudioService::setCurrentTrackIndex(quint64 index)
{
    if (m_currentTrackIndex.exchange(index) != index)
        Q_EMIT queueChanged();
}

void AudioService::engineDidChangeState(AudioEngineState state)
{
    switch (state) {
    case AudioEngineState::Stopped:
        setIdleTimerDisabled(false);
        clearNowPlayingInfo();
        if (m_playlistEnding.exchange(false)) {
            // The last file has played out: the first track is current again.
            setCurrentTrackIndex(0);
            resetReadAhead(0);
            pt::Dispatch::mainAfter(m_timings.playlistFinishedDelay, this, [] {
                pt::NotificationCenter::defaultCenter().post(
                    AudioServiceNotification::PlaylistFinished);
            });
        }
        break;
    case AudioEngineState::Playing:
        setIdleTimerDisabled(true);
        postNowPlayingInfo();
        break;
    case AudioEngineState::Paused:
    case AudioEngineState::Error:
        setIdleTimerDisabled(false);
        break;
    }
    pt::NotificationCenter::defaultCenter().post(AudioServiceNotification::StateChanged);
}

CurrentTrackInfo AudioService::currentTrackInfo()
{
    CurrentTrackInfo info;
    info.track = currentTrack();
    info.amountPlayed = m_engine->playedAmount();
    info.trackIndex = m_currentTrackIndex.load() + 1;
    if (info.track)
        info.track->setCalculatedDurationSeconds(double(float(m_engine->currentLength())));
    return info;
}

pt::PlayerQueueState AudioService::queueState() const
{
    pt::PlayerQueueState queue;
    const quint64 index = m_currentTrackIndex.load();
    const TrackPtr track = trackAt(index);
    if (!track)
        return queue;
    const AudioEngineState state = m_engine->state();
    const bool loaded = state == AudioEngineState::Playing || state == AudioEngineState::Paused;
    // The length as last measured; a track loaded since may already know it.
    double length = track->calculatedDurationSeconds();
    if (length <= 0 && loaded)
        length = m_engine->currentLength();
    queue.currentItem =
        nowPlayingInfoFor(track, index + 1, length, loaded ? m_engine->playedAmount() : 0);
    queue.hasPrevious = bool(previousTrack());
    queue.hasNext = bool(nextTrack());
    return queue;
}

void AudioService::postNowPlayingInfo()
{
    const CurrentTrackInfo info = currentTrackInfo();
    pt::NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(nowPlayingInfoFor(
        info.track, info.trackIndex, info.track ? info.track->calculatedDurationSeconds() : 0,
        m_engine->playedAmount()));
    pt::NotificationCenter::defaultCenter().post(AudioServiceNotification::PlayingInfo,
                                                 QVariant::fromValue(info));
}

void AudioService::clearNowPlayingInfo()
{
    pt::NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(std::nullopt);
}

void AudioService::tick()
{
    const double amount = m_engine->playedAmount();
    if (amount == m_previousAmountPlayed)
        return;
    m_previousAmountPlayed = amount;
    pt::NotificationCenter::defaultCenter().post(AudioServiceNotification::AmountPlayedChange,
                                                 amount);
}

void AudioService::setIdleTimerDisabled(bool disabled)
{
    if (m_idleTimerDisabled == disabled)
        return;
    m_idleTimerDisabled = disabled;
    Q_EMIT idleTimerDisabledChanged(disabled);
}
