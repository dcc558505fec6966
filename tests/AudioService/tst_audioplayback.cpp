/*
 * Tests the service over a real GStreamer engine whose sink is a clock-synced fakesink. Each test
 * writes short sine WAV files into a fresh temporary home, where urlForTrack() looks for them. The
 * service's timers are shortened, and results that depend on real playback are awaited with
 * timeouts. Together the tests cover gapless hand-over, next/previous, seeking while paused,
 * previous right after a seek and a missing file.
 */
#include "Platform/Media/GstAudioEngine.h"
#include "Services/Audio/AudioService.h"
#include "tests/AudioEngine/WavFixture.h"
#include "tests/AudioService/NotificationRecorder.h"
#include "tests/AudioService/PlaylistFixture.h"
#include "tests/Support/TestSupport.h"

#include <QDir>
#include <QTest>

using namespace std::chrono_literals;
using pt::AudioEngineState;
namespace Note = AudioServiceNotification;

// The service over the real engine, playing track files where the downloads put them.
class TestAudioPlayback : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<pt::test::TempHome> m_home;
    std::unique_ptr<AudioService> m_service;
    // Kept so tests can ask the real engine for its current URL and played amount.
    pt::GstAudioEngine *m_engine = nullptr; // owned by m_service

    // Writes one sine file per entry, each lasting the given number of seconds, at 300 Hz plus 100
    // Hz per track so the files differ. Returns null as soon as one write fails, so the callers'
    // QVERIFY(playlist) catches it.
    PlaylistPtr downloadedPlaylist(const QList<double> &seconds)
    {
        const PlaylistPtr playlist = makePlaylist(int(seconds.size()));
        QDir().mkpath(m_home->documents() + QStringLiteral("/Downloads"));
        for (qsizetype i = 0; i < seconds.size(); ++i) {
            const QUrl file = AudioService::urlForTrack(playlist->tracks().at(i));
            if (!pt::test::writeSineWav(file.toLocalFile(), seconds.at(i), 300.0 + 100.0 * i))
                return {};
        }
        return playlist;
    }

    // Collects the trackIndex of each PlayingInfo notice in arrival order.
    static QList<quint64> trackIndexes(const NotificationRecorder &recorder)
    {
        QList<quint64> indexes;
        for (const QVariant &object : recorder.objectsOf(Note::PlayingInfo))
            indexes.append(object.value<CurrentTrackInfo>().trackIndex);
        return indexes;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!pt::GstAudioEngine::isAvailable())
            QSKIP("GStreamer or its playbin plugin is missing: install gstreamer1.0-plugins-base");
    }
    void init()
    {
        m_home = std::make_unique<pt::test::TempHome>();
        // No explicit sinkCreated hook; the sink is built only from the description.
        auto engine = std::make_unique<pt::GstAudioEngine>(pt::GstAudioEngine::Options{
            .sinkDescription = QStringLiteral("fakesink sync=true"), .sinkCreated = {}});
        m_engine = engine.get();
        m_service = std::make_unique<AudioService>(std::move(engine));
        // Short intervals keep the waits below the test timeouts while leaving GStreamer time to
        // act.
        m_service->setTimings({.tick = 100ms,
                               .seekStep = 250ms,
                               .nowPlayingAfterSeek = 50ms,
                               .playlistFinishedDelay = 50ms});
    }
    void cleanup()
    {
        // The service and the engine it owns go first, while the temporary home and its files
        // still exist.
        m_service.reset();
        m_home.reset();
    }

    // Both files play, the second taken at the end of the first without a stop; then the
    // player stops on the first track and announces the end of the playlist.
    void playsThePlaylistThrough()
    {
        const PlaylistPtr playlist = downloadedPlaylist({0.6, 0.6});
        QVERIFY(playlist);
        NotificationRecorder recorder;
        m_service->playPlaylist(playlist);

        // Two 0.6 s files end well inside 5 s.
        QTRY_COMPARE_WITH_TIMEOUT(recorder.objectsOf(Note::PlaylistFinished).size(), 1, 5000);
        // PlayingInfo indexes are 1-based, so 2 is the second file.
        QCOMPARE(trackIndexes(recorder).last(), quint64(2));
        QCOMPARE(m_engine->currentUrl(), AudioService::urlForTrack(playlist->tracks().at(1)));
        // Playing twice (one per file), then stopped once: no stop between the files.
        QCOMPARE(recorder.objectsOf(Note::StateChanged).size(), 3);
        // After the last track the current track is the first again, as the comment above the test
        // says.
        QCOMPARE(m_service->currentTrackIndex(), quint64(0));
        QVERIFY(!m_service->playing());
        QVERIFY(!m_service->idleTimerDisabled());
        // Stopping at the end clears the system's now-playing entry.
        QVERIFY(!pt::NowPlayingInfoCenter::defaultCenter().nowPlayingInfo().has_value());
        QVERIFY(!recorder.objectsOf(Note::AmountPlayedChange).isEmpty());
        // Measured, not the server's 0.
        QVERIFY(qAbs(playlist->tracks().at(1)->calculatedDurationSeconds() - 0.6) < 0.05);
        // The end of the playlist is announced only after the final stop has been announced.
        QVERIFY(recorder.names.indexOf(Note::PlaylistFinished) >
                recorder.names.lastIndexOf(Note::StateChanged));
    }

    void nextAndPreviousSwitchAtOnce()
    {
        const PlaylistPtr playlist = downloadedPlaylist({0.9, 0.9, 0.9});
        QVERIFY(playlist);
        // Starting at index 1 leaves both a next and a previous track.
        m_service->playPlaylistAtIndex(playlist, 1);
        QTRY_VERIFY_WITH_TIMEOUT(m_service->playing(), 3000);
        m_service->next();
        // The switch is checked without waiting: next() hands the new URL over before returning.
        QCOMPARE(m_engine->currentUrl(), AudioService::urlForTrack(playlist->tracks().at(2)));
        QTRY_VERIFY_WITH_TIMEOUT(m_service->playing(), 3000);
        // The track has barely started, well under 3 s in, so previous goes back instead of
        // restarting.
        m_service->prev();
        QCOMPARE(m_service->currentTrackIndex(), quint64(1));
        QCOMPARE(m_engine->currentUrl(), AudioService::urlForTrack(playlist->tracks().at(1)));
        QTRY_VERIFY_WITH_TIMEOUT(m_service->playing(), 3000);
        m_service->stop();
        QVERIFY(!m_service->playing());
        // Stopping keeps the playlist and the track: resume starts it again.
        m_service->resume();
        QCOMPARE(m_engine->currentUrl(), AudioService::urlForTrack(playlist->tracks().at(1)));
        QTRY_VERIFY_WITH_TIMEOUT(m_service->playing(), 3000);
        m_service->stop();
    }

    // Seeks while paused, so the engine has to honour the position without playing on.
    void seekMovesThePlayedAmount()
    {
        const PlaylistPtr playlist = downloadedPlaylist({0.9});
        QVERIFY(playlist);
        m_service->playPlaylist(playlist);
        QTRY_VERIFY_WITH_TIMEOUT(m_service->playing(), 3000);
        m_service->pause();
        QTRY_COMPARE_WITH_TIMEOUT(m_engine->state(), AudioEngineState::Paused, 3000);
        m_service->seek(0.5);
        // Allows 50 ms for where GStreamer settles.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(m_engine->playedAmount() - 0.5) < 0.05, 3000);
        m_service->stop();
    }

    // "Previous" right after a seek judges by where the seek goes, not by the 0 GStreamer
    // answers while the seek is on its way: 5 s into the track restarts it.
    void previousRightAfterASeekRestartsTheTrack()
    {
        // Ten-second files leave room for the 5 s seek.
        const PlaylistPtr playlist = downloadedPlaylist({10, 10});
        QVERIFY(playlist);
        m_service->playPlaylistAtIndex(playlist, 1);
        QTRY_VERIFY_WITH_TIMEOUT(m_service->playing(), 3000);
        m_service->seek(5);
        m_service->prev();
        QCOMPARE(m_service->currentTrackIndex(), quint64(1));
        QCOMPARE(m_engine->currentUrl(), AudioService::urlForTrack(playlist->tracks().at(1)));
        // Below 1 s shows the track restarted rather than resuming from 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->playedAmount() < 1, 3000); // back at its start
        m_service->stop();
    }

    void missingFileIsNotPlaying()
    {
        // No file is written, so the engine cannot open the URL.
        const PlaylistPtr playlist = makePlaylist(1); // nothing downloaded
        NotificationRecorder recorder;
        m_service->playPlaylist(playlist);
        // The engine itself ends in Error.
        QTRY_COMPARE_WITH_TIMEOUT(m_engine->state(), AudioEngineState::Error, 3000);
        // The only state notice is the error; nothing ever played.
        QTRY_COMPARE(recorder.objectsOf(Note::StateChanged).size(), 1);
        QVERIFY(!m_service->playing());
        QVERIFY(!m_service->idleTimerDisabled());
    }
};

QTEST_MAIN(TestAudioPlayback)
#include "tst_audioplayback.moc"
