/*
 * Runs the shared player through the application's real install path with a GStreamer engine.
 * Commands arrive through AppServices' remote controls rather than through the service directly.
 * The test checks that a stop on an idle player does nothing, that play disables the idle timer,
 * and that a toggle pauses and re-enables it.
 */
#include "App/AppServices.h"
#include "Platform/Media/GstAudioEngine.h"
#include "Platform/UI/Application.h"
#include "Services/Audio/AudioService.h"
#include "Services/Audio/AudioServiceInstall.h"
#include "tests/AudioEngine/WavFixture.h"
#include "tests/AudioService/PlaylistFixture.h"
#include "tests/Support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QTest>

// The shared player behind the application's seams: remote controls reach it and the screen
// stays on while it plays.
class TestAudioInstall : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void remoteControlsAndIdleTimer()
    {
        // Without playbin there is no engine to play the sine file.
        if (!pt::GstAudioEngine::isAvailable())
            QSKIP("GStreamer or its playbin plugin is missing: install gstreamer1.0-plugins-base");
        pt::test::TempHome home;
        // Set before install() so the sink description is in place when the service is built; a
        // fakesink with sync=true consumes audio at clock speed.
        qputenv("PT_AUDIO_SINK", "fakesink sync=true");
        AudioServiceInstall::install();
        AudioService &service = AudioService::shared();

        const PlaylistPtr playlist = makePlaylist(1);
        // The track file must sit where urlForTrack() points, under the temporary home's Downloads
        // folder.
        QDir().mkpath(home.documents() + QStringLiteral("/Downloads"));
        QVERIFY(pt::test::writeSineWav(
            AudioService::urlForTrack(playlist->tracks().first()).toLocalFile(), 0.9));

        // A remote stop on a stopped player starts nothing.
        AppServices::remoteControls().remoteControlReceivedWithEvent(pt::RemoteCommand::Stop);
        // Checked at once: a stop must not start playback.
        QVERIFY(!service.playing());

        service.playPlaylist(playlist);
        QTRY_VERIFY_WITH_TIMEOUT(service.playing(), 3000);
        // Playing keeps the screen awake.
        QVERIFY(pt::Application::shared().isIdleTimerDisabled());

        AppServices::remoteControls().remoteControlReceivedWithEvent(
            pt::RemoteCommand::TogglePlayPause);
        QTRY_COMPARE_WITH_TIMEOUT(service.engine().state(), pt::AudioEngineState::Paused, 3000);
        // Pausing hands the screen back to the idle timer.
        QVERIFY(!pt::Application::shared().isIdleTimerDisabled());

        AppServices::remoteControls().remoteControlReceivedWithEvent(pt::RemoteCommand::Stop);
        QTRY_COMPARE(service.engine().state(), pt::AudioEngineState::Stopped);
        // Clears the installed services so nothing shared outlives this test.
        AppServices::resetAll();
    }
};

QTEST_MAIN(TestAudioInstall)
#include "tst_audioinstall.moc"
