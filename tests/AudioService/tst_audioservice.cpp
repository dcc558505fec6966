/*
 * Tests AudioService alone over a FakeAudioEngine, driving its delegate callbacks by hand and
 * reading what the service asked the engine to do. Each test gets a fresh temporary home, a fresh
 * service and an empty now-playing entry. Timings are a few milliseconds, so waits for
 * timer-driven notices stay short. Table-driven tests cover track choice, queue state, previous
 * and next, hold-to-seek steps, notices, the end of a playlist, remote commands and audio session
 * interruptions.
 */
#include "Platform/Media/AudioSession.h"
#include "Services/Audio/AudioService.h"
#include "Services/Download/DownloadFiles.h"
#include "tests/AudioService/FakeAudioEngine.h"
#include "tests/AudioService/NotificationRecorder.h"
#include "tests/AudioService/PlaylistFixture.h"
#include "tests/Support/TestSupport.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using pt::AudioEngineState;
using pt::RemoteCommand;
namespace Note = AudioServiceNotification;

// These enums are used as QTest columns and QFETCH types, which requires them to be registered
// metatypes.
Q_DECLARE_METATYPE(pt::AudioEngineState)
Q_DECLARE_METATYPE(pt::RemoteCommand)

class TestAudioService : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<pt::test::TempHome> m_home;
    std::unique_ptr<AudioService> m_service;
    FakeAudioEngine *m_engine = nullptr; // owned by m_service

    // Timings in milliseconds keep the tick, seek-step and delayed-notice tests fast.
    void makeService()
    {
        auto engine = std::make_unique<FakeAudioEngine>();
        m_engine = engine.get();
        m_service = std::make_unique<AudioService>(std::move(engine));
        // The 30 ms delays are what seekSendsNowPlayingAgainLater,
        // seekAfterStopLeavesNowPlayingCleared and endOfPlaylist wait past with their 60–80 ms
        // spins.
        m_service->setTimings({.tick = 10ms,
                               .seekStep = 10ms,
                               .nowPlayingAfterSeek = 30ms,
                               .playlistFinishedDelay = 30ms});
    }

    // The service at `index` of a playlist of `count` tracks, in the given engine state.
    void startAt(int count, quint64 index, AudioEngineState state, double position = 0)
    {
        // Goes through the real entry point, then overrides the fake's state silently, so the
        // service is not told of it.
        m_service->playPlaylistAtIndex(makePlaylist(count), index);
        m_engine->setState(state);
        m_engine->position = position;
        // The start's own play() is forgotten, so a test's checks on played see only later calls.
        m_engine->played.clear();
    }

    QUrl trackUrl(int index) const
    {
        // Resolves the URL through the active playlist, so it needs a playlist chosen first.
        return AudioService::urlForTrack(m_service->activePlaylist()->tracks().at(index));
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<pt::test::TempHome>();
        makeService();
        // The now-playing center is process-wide, so an entry left by one test would show up in
        // the next.
        pt::NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(std::nullopt);
    }
    void cleanup()
    {
        m_service.reset();
        m_home.reset();
    }

    void urlForTrackIsTheDownloadedFile()
    {
        const auto track = makePlaylist(1)->tracks().first();
        const QUrl url = AudioService::urlForTrack(track);
        QVERIFY(url.isLocalFile());
        // The file name comes from DownloadFiles, the same place downloads are saved to.
        QCOMPARE(url.toLocalFile(), m_home->documents() + QStringLiteral("/Downloads/") +
                                        DownloadFiles::fileNameForUrl(track->audioURL()));
    }

    void playPlaylistAtIndex_data()
    {
        QTest::addColumn<int>("trackCount");
        QTest::addColumn<quint64>("index");
        QTest::addColumn<bool>("becomesActive");
        QTest::addColumn<int>("playedTrack"); // -1: nothing plays
        QTest::newRow("first") << 3 << quint64(0) << true << 0;
        QTest::newRow("middle") << 3 << quint64(1) << true << 1;
        // An index equal to the count still makes the playlist active, but nothing is handed to
        // the engine.
        QTest::newRow("index at count") << 3 << quint64(3) << true << -1;
        QTest::newRow("empty playlist") << 0 << quint64(0) << true << -1;
        // A trackCount of -1 passes a null playlist, which leaves no playlist active.
        QTest::newRow("no playlist") << -1 << quint64(0) << false << -1;
    }
    void playPlaylistAtIndex()
    {
        QFETCH(int, trackCount);
        QFETCH(quint64, index);
        QFETCH(bool, becomesActive);
        QFETCH(int, playedTrack);

        const PlaylistPtr playlist = trackCount < 0 ? nullptr : makePlaylist(trackCount);
        m_service->playPlaylistAtIndex(playlist, index);
        QCOMPARE(m_service->activePlaylist() != nullptr, becomesActive);
        // In the rows where nothing plays, the engine must not have been given any URL.
        if (playedTrack < 0) {
            QVERIFY(m_engine->played.isEmpty());
            return;
        }
        QCOMPARE(m_engine->played, QList<QUrl>{trackUrl(playedTrack)});
        QCOMPARE(m_service->currentTrackIndex(), quint64(playedTrack));
        // The current track is the same shared object as the playlist's, not a copy with equal
        // fields.
        QCOMPARE(m_service->currentTrack(), playlist->tracks().at(playedTrack));
    }

    void neighbourTracks()
    {
        startAt(3, 0, AudioEngineState::Playing);
        const TrackList tracks = m_service->activePlaylist()->tracks();
        // The first track has no previous and the last has no next; both come back as null
        // pointers.
        QCOMPARE(m_service->previousTrack(), TrackPtr());
        QCOMPARE(m_service->nextTrack(), tracks.at(1));
        m_service->play(2);
        QCOMPARE(m_service->previousTrack(), tracks.at(1));
        QCOMPARE(m_service->nextTrack(), TrackPtr());
    }

    // What the desktop is shown follows the track the player is on, whatever became of it:
    // a failed track stays the current one, as the player screen shows it.
    void queueStateFollowsTheCurrentTrack_data()
    {
        QTest::addColumn<int>("count"); // -1: nothing chosen yet
        QTest::addColumn<quint64>("index");
        QTest::addColumn<AudioEngineState>("state");
        QTest::addColumn<QString>("title"); // empty: no current item
        QTest::addColumn<bool>("hasPrevious");
        QTest::addColumn<bool>("hasNext");
        using S = AudioEngineState;
        QTest::newRow("nothing chosen") << -1 << quint64(0) << S::Stopped << "" << false << false;
        QTest::newRow("one track") << 1 << quint64(0) << S::Playing << "Track 1" << false << false;
        QTest::newRow("first of three")
            << 3 << quint64(0) << S::Playing << "Track 1" << false << true;
        QTest::newRow("last of three, paused")
            << 3 << quint64(2) << S::Paused << "Track 3" << true << false;
        QTest::newRow("a failed track") << 3 << quint64(1) << S::Error << "Track 2" << true << true;
        QTest::newRow("stopped") << 3 << quint64(1) << S::Stopped << "Track 2" << true << true;
    }
    // For a nonzero index, the first track is measured at 90 s before play(index) moves on, and
    // the length then reads 0. That shows the duration shown belongs to the track, not to the
    // engine's current reading.
    void queueStateFollowsTheCurrentTrack()
    {
        QFETCH(int, count);
        QFETCH(quint64, index);
        QFETCH(AudioEngineState, state);
        QFETCH(QString, title);
        QFETCH(bool, hasPrevious);
        QFETCH(bool, hasNext);
        if (count >= 0) {
            // The first track played and was measured; another one has just been given to the
            // engine.
            startAt(count, 0, AudioEngineState::Playing, 1.0);
            m_engine->length = 90;
            // This Playing report is what stores the measured 90 s on track 1.
            m_engine->report(AudioEngineState::Playing);
            if (index != 0) {
                m_service->play(index);
                m_engine->length = 0;
            }
            // Any state is reported last, Error included; the current item must not change because
            // of it.
            m_engine->report(state);
        }
        const pt::PlayerQueueState queue = m_service->queueState();
        QCOMPARE(queue.currentItem.has_value(), !title.isEmpty());
        QCOMPARE(queue.hasPrevious, hasPrevious);
        QCOMPARE(queue.hasNext, hasNext);
        if (title.isEmpty())
            return;
        QCOMPARE(queue.currentItem->title, title);
        // The shown track number is 1-based: index 2 shows 3.
        QCOMPARE(queue.currentItem->albumTrackNumber, index + 1);
        // Only the track that played has a measured length.
        QCOMPARE(queue.currentItem->playbackDurationSeconds, index == 0 ? 90.0 : 0.0);
    }

    // The desktop is told each time another track becomes the current one, however it does.
    void queueChangesAreAnnounced()
    {
        // Counts queueChanged emissions; each step below adds at most one.
        QSignalSpy changes(m_service.get(), &AudioService::queueChanged);
        startAt(3, 0, AudioEngineState::Playing);
        QCOMPARE(changes.count(), 1); // the playlist
        m_service->next();
        QCOMPARE(changes.count(), 2);
        m_engine->position = 0;
        m_service->prev();
        QCOMPARE(changes.count(), 3);
        // Choosing the track that is already current emits nothing.
        m_service->play(0); // already the current track
        QCOMPARE(changes.count(), 3);
        // Asking for the next URL only reads ahead: track 2 is handed out but not yet current.
        QCOMPARE(m_engine->delegate()->engineExpectsNextUrl(), trackUrl(1));
        QCOMPARE(changes.count(), 3); // read ahead, not heard yet
        // Only the engine saying it started that URL makes track 2 current, which is the fourth
        // change.
        m_engine->delegate()->engineDidStartNextUrl(trackUrl(1));
        QCOMPARE(changes.count(), 4);
        // play(2) is the fifth change; from the last track there is nothing left to read ahead.
        m_service->play(2);
        QCOMPARE(m_engine->delegate()->engineExpectsNextUrl(), QUrl());
        // The end of the playlist puts index 0 back as current, which is the sixth change.
        m_engine->report(AudioEngineState::Stopped); // the playlist played out
        QCOMPARE(m_service->currentTrackIndex(), quint64(0));
        QCOMPARE(changes.count(), 6);
    }

    // Previous restarts a track that has played 3.0 s or more by seeking to 0, and goes back one
    // track below that. The first track always restarts. When paused, it stops the engine and
    // switches track whatever the position: index 2 at 10 s goes to 1, with one stop and no seek.
    void prev_data()
    {
        QTest::addColumn<quint64>("start");
        QTest::addColumn<AudioEngineState>("state");
        QTest::addColumn<double>("position");
        QTest::addColumn<quint64>("expectedIndex");
        QTest::addColumn<bool>("seeksToStart");
        // The index of the track whose URL goes to setNextUrl().
        QTest::addColumn<int>("switchesTo"); // -1: no URL handed over
        QTest::addColumn<int>("stops");
        QTest::newRow("3.0 s restarts")
            << quint64(1) << AudioEngineState::Playing << 3.0 << quint64(1) << true << -1 << 0;
        QTest::newRow("2.9 s goes back")
            << quint64(1) << AudioEngineState::Playing << 2.9 << quint64(0) << false << 0 << 0;
        QTest::newRow("first track restarts")
            << quint64(0) << AudioEngineState::Playing << 2.9 << quint64(0) << true << -1 << 0;
        QTest::newRow("paused stops first")
            << quint64(2) << AudioEngineState::Paused << 10.0 << quint64(1) << false << 1 << 1;
    }
    void prev()
    {
        QFETCH(quint64, start);
        QFETCH(AudioEngineState, state);
        QFETCH(double, position);
        QFETCH(quint64, expectedIndex);
        QFETCH(bool, seeksToStart);
        QFETCH(int, switchesTo);
        QFETCH(int, stops);

        startAt(3, start, state, position);
        m_service->prev();
        QCOMPARE(m_service->currentTrackIndex(), expectedIndex);
        // A restart is a single seek to 0.0 and nothing else.
        QCOMPARE(m_engine->seeks, seeksToStart ? QList<double>{0.0} : QList<double>{});
        QCOMPARE(m_engine->stops, stops);
        if (switchesTo < 0) {
            QVERIFY(m_engine->nextUrls.isEmpty());
        } else {
            QCOMPARE(m_engine->nextUrls.size(), 1);
            QCOMPARE(m_engine->nextUrls.first().url, trackUrl(switchesTo));
            // A switch always asks the engine to flush.
            QVERIFY(m_engine->nextUrls.first().flush);
        }
        // Previous never calls play(); switching goes through setNextUrl() alone.
        QVERIFY(m_engine->played.isEmpty());
    }

    // While playing, next seeks to 0 and hands over the next URL with a flush. While paused, it
    // moves the index and leaves the engine stopped. From the last track it wraps to index 0 and
    // stops.
    void next_data()
    {
        QTest::addColumn<quint64>("start");
        QTest::addColumn<AudioEngineState>("state");
        QTest::addColumn<quint64>("expectedIndex");
        QTest::addColumn<int>("switchesTo");
        QTest::addColumn<AudioEngineState>("endState");
        QTest::newRow("playing moves on") << quint64(0) << AudioEngineState::Playing << quint64(1)
                                          << 1 << AudioEngineState::Playing;
        QTest::newRow("paused ends stopped on the next")
            << quint64(0) << AudioEngineState::Paused << quint64(1) << -1
            << AudioEngineState::Stopped;
        QTest::newRow("last track wraps and stops")
            << quint64(2) << AudioEngineState::Playing << quint64(0) << -1
            << AudioEngineState::Stopped;
    }
    void next()
    {
        QFETCH(quint64, start);
        QFETCH(AudioEngineState, state);
        QFETCH(quint64, expectedIndex);
        QFETCH(int, switchesTo);
        QFETCH(AudioEngineState, endState);

        // Starting at 12 s shows that next seeks back to 0 rather than keeping the old position.
        startAt(3, start, state, 12.0);
        m_service->next();
        QCOMPARE(m_service->currentTrackIndex(), expectedIndex);
        QCOMPARE(m_engine->state(), endState);
        if (switchesTo < 0) {
            QVERIFY(m_engine->nextUrls.isEmpty());
        } else {
            QCOMPARE(m_engine->seeks, QList<double>{0.0});
            QCOMPARE(m_engine->nextUrls.size(), 1);
            QCOMPARE(m_engine->nextUrls.first().url, trackUrl(switchesTo));
            QVERIFY(m_engine->nextUrls.first().flush);
        }
        // A skipped-to track that ended stopped starts from its beginning on resume.
        if (endState == AudioEngineState::Stopped) {
            m_service->resume();
            QCOMPARE(m_engine->played, QList<QUrl>{trackUrl(int(expectedIndex))});
        }
    }

    // The step grows with the hold time: 0.5 s below 3 s, 1 s from 3 s, 2 s from 5 s and 5 s from
    // 8 s on. The rows just below each boundary check that the boundaries are inclusive on the
    // upper band.
    void holdToSeekStep_data()
    {
        QTest::addColumn<double>("held");
        QTest::addColumn<double>("step");
        QTest::newRow("first fire") << 0.25 << 0.5;
        QTest::newRow("just below 3 s") << 2.75 << 0.5;
        QTest::newRow("3 s") << 3.0 << 1.0;
        QTest::newRow("just below 5 s") << 4.75 << 1.0;
        QTest::newRow("5 s") << 5.0 << 2.0;
        QTest::newRow("just below 8 s") << 7.75 << 2.0;
        QTest::newRow("8 s") << 8.0 << 5.0;
        QTest::newRow("10 s") << 10.0 << 5.0;
    }
    void holdToSeekStep()
    {
        QFETCH(double, held);
        QFETCH(double, step);
        QCOMPARE(AudioService::holdToSeekStep(held), step);
    }

    // Forty fires are ten seconds of holding: every fire moves from the played amount by the
    // step of the time held so far, and ending the hold stops the fires.
    void holdToSeekRunsUntilReleased_data()
    {
        QTest::addColumn<bool>("forwards");
        QTest::newRow("forwards") << true;
        QTest::newRow("backwards") << false;
    }
    // The expected chain treats fire n as held for n × 0.25 s and adds its step to the previous
    // position, which the fake moves on each seek. Fires 1–11 add 5.5, fires 12–19 add 8, fires
    // 20–31 add 24 and fires 32–40 add 45, 82.5 in all from 100.
    void holdToSeekRunsUntilReleased()
    {
        QFETCH(bool, forwards);
        startAt(2, 0, AudioEngineState::Playing, 100.0);
        forwards ? m_service->beginSeekingForwards() : m_service->beginSeekingBackwards();
        QVERIFY(m_service->seeking());
        QCOMPARE(m_service->seekForwards(), forwards);
        // At least 40 fires are awaited, but only the first 40 are checked below.
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->seeks.size() >= 40, 5000);
        forwards ? m_service->endSeekingForwards() : m_service->endSeekingBackwards();
        QVERIFY(!m_service->seeking());
        // Ending a hold resets the held time to zero.
        QCOMPARE(m_service->seekDuration(), 0.0);

        double expected = 100.0;
        for (int fire = 1; fire <= 40; ++fire) {
            const double step = AudioService::holdToSeekStep(fire * 0.25);
            expected += forwards ? step : -step;
            QCOMPARE(m_engine->seeks.at(fire - 1), expected);
        }
        QCOMPARE(expected, forwards ? 182.5 : 17.5);
        const qsizetype seeksAtRelease = m_engine->seeks.size();
        // 50 ms is several seek steps: no fire may come after release.
        pt::test::spin(50);
        QCOMPARE(m_engine->seeks.size(), seeksAtRelease);
    }

    // A new hold starts counting from zero again.
    void holdToSeekRestartsItsStep()
    {
        startAt(2, 0, AudioEngineState::Playing, 50.0);
        m_service->beginSeekingForwards();
        // 14 fires puts the forward hold past 3 s, where the step is already 1 s.
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->seeks.size() >= 14, 5000);
        // Starting a backward hold while the forward one runs replaces it; no end call comes
        // between.
        m_service->beginSeekingBackwards();
        // Read right after the switch, so the next seek must start from here.
        const double from = m_engine->position;
        const qsizetype before = m_engine->seeks.size();
        QTRY_VERIFY(m_engine->seeks.size() > before);
        m_service->endSeekingBackwards();
        // The first backward fire uses the 0.5 s step of a fresh hold, not the 1 s the forward
        // hold had reached.
        QCOMPARE(m_engine->seeks.at(before), from - 0.5);
    }

    // The first Playing report posts PlayingInfo before StateChanged, fills the now-playing entry
    // and disables the idle timer. Pause and Error post only StateChanged, and Stopped clears the
    // now-playing entry.
    void stateReports()
    {
        NotificationRecorder recorder;
        QSignalSpy idle(m_service.get(), &AudioService::idleTimerDisabledChanged);
        m_service->playPlaylist(makePlaylist(2));
        m_engine->length = 0.7;
        m_engine->position = 0.2;

        m_engine->report(AudioEngineState::Playing);
        QCOMPARE(recorder.names, (QStringList{Note::PlayingInfo, Note::StateChanged}));
        const auto info = recorder.objects.first().value<CurrentTrackInfo>();
        QCOMPARE(info.track, m_service->activePlaylist()->tracks().first());
        // CurrentTrackInfo's index is 1-based: the first track reports 1.
        QCOMPARE(info.trackIndex, quint64(1));
        QCOMPARE(info.amountPlayed, 0.2);
        // The first play already knows the measured length, stored as a float would hold it.
        QCOMPARE(info.track->calculatedDurationSeconds(), double(0.7f));
        const auto nowPlaying = pt::NowPlayingInfoCenter::defaultCenter().nowPlayingInfo();
        QVERIFY(nowPlaying.has_value());
        QCOMPARE(nowPlaying->title, QStringLiteral("Track 1"));
        QCOMPARE(nowPlaying->artist, QStringLiteral("Artist"));
        QCOMPARE(nowPlaying->albumTrackNumber, quint64(1));
        QCOMPARE(nowPlaying->playbackDurationSeconds, double(0.7f));
        QCOMPARE(nowPlaying->elapsedPlaybackTimeSeconds, 0.2);
        QCOMPARE(idle.count(), 1);
        QCOMPARE(idle.last().first().toBool(), true);

        recorder.clear();
        m_engine->report(AudioEngineState::Paused);
        // Pausing sends no new PlayingInfo and keeps the now-playing entry.
        QCOMPARE(recorder.names, QStringList{Note::StateChanged});
        QCOMPARE(m_service->idleTimerDisabled(), false);
        QVERIFY(pt::NowPlayingInfoCenter::defaultCenter().nowPlayingInfo().has_value());

        m_engine->report(AudioEngineState::Error);
        // An error is announced like any other state change.
        QCOMPARE(recorder.names, (QStringList{Note::StateChanged, Note::StateChanged}));
        QVERIFY(!m_service->playing());

        m_engine->report(AudioEngineState::Playing);
        m_engine->report(AudioEngineState::Stopped);
        QVERIFY(!pt::NowPlayingInfoCenter::defaultCenter().nowPlayingInfo().has_value());
        QCOMPARE(m_service->idleTimerDisabled(), false);
        // The Error after Paused finds the timer already re-enabled, so it emits nothing.
        QCOMPARE(idle.count(), 4); // on, off (pause; the error changes nothing), on, off
    }

    // Seeking moves the fake at once, but PlayingInfo comes only after the 30 ms
    // nowPlayingAfterSeek delay, carrying the new 5 s position.
    void seekSendsNowPlayingAgainLater()
    {
        startAt(2, 0, AudioEngineState::Playing, 1.0);
        NotificationRecorder recorder;
        m_service->seek(5.0);
        QCOMPARE(m_engine->seeks, QList<double>{5.0});
        // Checked straight after seek(): nothing is posted synchronously.
        QVERIFY(recorder.objectsOf(Note::PlayingInfo).isEmpty());
        QTRY_COMPARE(recorder.objectsOf(Note::PlayingInfo).size(), 1);
        QCOMPARE(
            pt::NowPlayingInfoCenter::defaultCenter().nowPlayingInfo()->elapsedPlaybackTimeSeconds,
            5.0);
    }

    // A stop inside the delay cancels the delayed PlayingInfo, so the cleared now-playing entry is
    // not refilled.
    void seekAfterStopLeavesNowPlayingCleared()
    {
        startAt(2, 0, AudioEngineState::Playing, 1.0);
        NotificationRecorder recorder;
        m_service->seek(0.0);
        m_service->stop();
        m_engine->report(AudioEngineState::Stopped);
        // 80 ms is well past the 30 ms delay.
        pt::test::spin(80);
        QVERIFY(recorder.objectsOf(Note::PlayingInfo).isEmpty());
        QVERIFY(!pt::NowPlayingInfoCenter::defaultCenter().nowPlayingInfo().has_value());
    }

    // Each 10 ms tick posts the played amount only when it differs from the last one posted.
    void tickPostsOnlyOnChange()
    {
        NotificationRecorder recorder;
        // startAt() reports nothing to the delegate, so the single notice expected next is the
        // tick's.
        pt::test::spin(60); // stopped: 0 every tick, nothing to say
        QVERIFY(recorder.names.isEmpty());

        startAt(2, 0, AudioEngineState::Playing, 1.5);
        QTRY_COMPARE(recorder.names.size(), 1);
        pt::test::spin(60);
        // Six ticks at an unchanged 1.5 s still post exactly one value.
        QCOMPARE(recorder.objectsOf(Note::AmountPlayedChange), QList<QVariant>{1.5});
        m_engine->position = 1.6;
        QTRY_COMPARE(recorder.names.size(), 2);
        QCOMPARE(recorder.objects.last().toDouble(), 1.6);
        // The value travels as a double inside the QVariant.
        QCOMPARE(recorder.objects.last().typeId(), QMetaType::Double);
    }

    // The end of each file asks for the next; after the last one the first track is current
    // again and the end of the playlist is announced once the engine has stopped.
    void endOfPlaylist()
    {
        NotificationRecorder recorder;
        startAt(2, 0, AudioEngineState::Playing);
        QCOMPARE(m_engine->delegate()->engineExpectsNextUrl(), trackUrl(1));
        // Read ahead but not heard yet: the first track still plays.
        QCOMPARE(m_service->currentTrackIndex(), quint64(0));
        QCOMPARE(m_engine->delegate()->engineExpectsNextUrl(), QUrl());
        m_engine->delegate()->engineDidStartNextUrl(trackUrl(1));
        QCOMPARE(m_service->currentTrackIndex(), quint64(1));
        // From the last track there is nothing to read ahead.
        QCOMPARE(m_engine->delegate()->engineExpectsNextUrl(), QUrl());
        QVERIFY(recorder.objectsOf(Note::PlaylistFinished).isEmpty());

        // Stopped after the last track wraps the index to 0 at once. The end of the playlist is
        // posted only after the 30 ms delay, and only once.
        m_engine->report(AudioEngineState::Stopped);
        QCOMPARE(m_service->currentTrackIndex(), quint64(0));
        QVERIFY(recorder.objectsOf(Note::PlaylistFinished).isEmpty());
        QTRY_COMPARE(recorder.objectsOf(Note::PlaylistFinished).size(), 1);
        pt::test::spin(60);
        QCOMPARE(recorder.objectsOf(Note::PlaylistFinished).size(), 1);

        // A stop in the middle of the playlist announces nothing.
        m_service->play(0);
        m_engine->report(AudioEngineState::Playing);
        m_service->stop();
        m_engine->report(AudioEngineState::Stopped);
        pt::test::spin(60);
        QCOMPARE(recorder.objectsOf(Note::PlaylistFinished).size(), 1);
    }

    // Play and Pause both act as toggles: Play while playing pauses, and Pause while paused
    // resumes. Stop always ends Stopped. Next and previous move from index 1.
    void remoteControls_data()
    {
        QTest::addColumn<RemoteCommand>("command");
        QTest::addColumn<AudioEngineState>("before");
        QTest::addColumn<AudioEngineState>("after");
        QTest::addColumn<quint64>("indexAfter");
        using S = AudioEngineState;
        QTest::newRow("play while playing pauses")
            << RemoteCommand::Play << S::Playing << S::Paused << quint64(1);
        QTest::newRow("pause while paused resumes")
            << RemoteCommand::Pause << S::Paused << S::Playing << quint64(1);
        QTest::newRow("toggle while stopped plays")
            << RemoteCommand::TogglePlayPause << S::Stopped << S::Playing << quint64(1);
        QTest::newRow("stop while playing")
            << RemoteCommand::Stop << S::Playing << S::Stopped << quint64(1);
        QTest::newRow("stop while paused")
            << RemoteCommand::Stop << S::Paused << S::Stopped << quint64(1);
        QTest::newRow("stop while stopped")
            << RemoteCommand::Stop << S::Stopped << S::Stopped << quint64(1);
        QTest::newRow("next") << RemoteCommand::NextTrack << S::Playing << S::Playing << quint64(2);
        // At 0 s into index 1, previous goes back to index 0 rather than restarting.
        QTest::newRow("previous") << RemoteCommand::PreviousTrack << S::Playing << S::Playing
                                  << quint64(0);
    }
    void remoteControls()
    {
        QFETCH(RemoteCommand, command);
        QFETCH(AudioEngineState, before);
        QFETCH(AudioEngineState, after);
        QFETCH(quint64, indexAfter);
        startAt(3, 1, before);
        m_service->remoteControlReceivedWithEvent(command);
        QCOMPARE(m_engine->state(), after);
        QCOMPARE(m_service->currentTrackIndex(), indexAfter);
        // Stop never starts playback, even from Stopped.
        if (command == RemoteCommand::Stop)
            QVERIFY(m_engine->played.isEmpty());
    }

    // The remote begin and end commands map to the same hold as the service's own seeking calls.
    void remoteSeekingHolds()
    {
        startAt(2, 0, AudioEngineState::Playing, 10.0);
        m_service->remoteControlReceivedWithEvent(RemoteCommand::BeginSeekingBackward);
        QVERIFY(m_service->seeking());
        QVERIFY(!m_service->seekForwards());
        m_service->remoteControlReceivedWithEvent(RemoteCommand::EndSeekingBackward);
        QVERIFY(!m_service->seeking());
        m_service->remoteControlReceivedWithEvent(RemoteCommand::BeginSeekingForward);
        QVERIFY(m_service->seekForwards());
        // The forward hold really fires seeks on the engine.
        QTRY_VERIFY(!m_engine->seeks.isEmpty());
        m_service->remoteControlReceivedWithEvent(RemoteCommand::EndSeekingForward);
        QVERIFY(!m_service->seeking());
    }

    // An interruption pauses a playing engine and resumes it when it ends. An engine the user had
    // paused stays paused, and a stopped one stays stopped.
    void interruptions_data()
    {
        QTest::addColumn<AudioEngineState>("before");
        QTest::addColumn<AudioEngineState>("during");
        QTest::addColumn<AudioEngineState>("after");
        QTest::newRow("playing") << AudioEngineState::Playing << AudioEngineState::Paused
                                 << AudioEngineState::Playing;
        QTest::newRow("paused") << AudioEngineState::Paused << AudioEngineState::Paused
                                << AudioEngineState::Paused;
        QTest::newRow("stopped") << AudioEngineState::Stopped << AudioEngineState::Stopped
                                 << AudioEngineState::Stopped;
    }
    void interruptions()
    {
        QFETCH(AudioEngineState, before);
        QFETCH(AudioEngineState, during);
        QFETCH(AudioEngineState, after);
        startAt(2, 0, before);
        // The interruption type goes in the notice's user info under InterruptionTypeKey, with no
        // object.
        auto interrupt = [](int type) {
            pt::NotificationCenter::defaultCenter().post(
                pt::AudioSession::InterruptionNotification, {},
                {{pt::AudioSession::InterruptionTypeKey, type}});
        };
        interrupt(pt::AudioSession::InterruptionBegan);
        QTRY_COMPARE(m_engine->state(), during);
        interrupt(pt::AudioSession::InterruptionEnded);
        // In the paused and stopped rows nothing changes, so there is no state to wait for; a
        // short spin lets any queued handling run.
        pt::test::spin(20);
        QCOMPARE(m_engine->state(), after);
        // The interruption flag is cleared once it ends, in every row.
        QVERIFY(!m_service->pauseDueToInterrupt());
        // Coming back from an interruption resumes rather than restarting with play().
        QVERIFY(m_engine->played.isEmpty());
    }
};

QTEST_MAIN(TestAudioService)
#include "tst_audioservice.moc"
