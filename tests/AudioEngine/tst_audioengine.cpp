#include "Platform/Core/NotificationCenter.h"
#include "Platform/Media/AudioSession.h"
#include "Platform/Media/GstAudioEngine.h"
#include "tests/AudioEngine/EncodedMediaFixture.h"
#include "tests/AudioEngine/WavFixture.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cmath>
#include <gst/gst.h>
#include <limits>
#include <mutex>

using pt::AudioEngineState;

namespace {

// Answers the queued URLs one by one on about-to-finish and records every state report.
class RecordingDelegate : public pt::AudioEngineDelegate
{
public:
    QUrl engineExpectsNextUrl() override
    {
        ++askedForNext;
        std::lock_guard lock(mutex);
        return nextUrls.isEmpty() ? QUrl() : nextUrls.takeFirst();
    }
    void engineDidChangeState(AudioEngineState state) override { states.append(state); }

    std::mutex mutex; // guards nextUrls: read on the streaming thread, written by the test
    QList<QUrl> nextUrls;
    std::atomic<int> askedForNext = 0;
    QList<AudioEngineState> states;
};

} // namespace

class TestAudioEngine : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QUrl m_short;  // 0.4 s
    QUrl m_second; // 0.4 s
    QUrl m_long;   // 0.9 s
    QUrl m_thirty; // 30 s

    QUrl makeWav(const QString &name, double seconds)
    {
        const QString path = m_dir.filePath(name);
        if (!pt::test::writeSineWav(path, seconds))
            return {};
        return QUrl::fromLocalFile(path);
    }

    static pt::GstAudioEngine::Options testSink()
    {
        pt::GstAudioEngine::Options options;
        options.sinkDescription = QStringLiteral("fakesink sync=true");
        return options;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!pt::GstAudioEngine::isAvailable())
            QSKIP("GStreamer or its playbin plugin is missing: install gstreamer1.0-plugins-base");
        m_short = makeWav(QStringLiteral("short.wav"), 0.4);
        m_second = makeWav(QStringLiteral("second.wav"), 0.4);
        m_long = makeWav(QStringLiteral("long.wav"), 0.9);
        m_thirty = makeWav(QStringLiteral("thirty.wav"), 30.0);
        QVERIFY(m_short.isValid() && m_second.isValid() && m_long.isValid() && m_thirty.isValid());
    }

    void sinkComesFromTheEnvironment()
    {
        QCOMPARE(pt::GstAudioEngine::defaultSinkDescription(),
                 QStringLiteral("fakesink sync=true"));
    }

    void playsToTheEndAndStops()
    {
        pt::GstAudioEngine engine(testSink());
        RecordingDelegate delegate;
        engine.setDelegate(&delegate);
        QSignalSpy spy(&engine, &pt::AudioEngine::stateChanged);

        engine.play(m_short);
        QTRY_COMPARE_WITH_TIMEOUT(engine.state(), AudioEngineState::Playing, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(engine.currentLength() > 0.35, 2000);
        QVERIFY(engine.currentLength() < 0.45);
        QTRY_COMPARE_WITH_TIMEOUT(engine.state(), AudioEngineState::Stopped, 3000);

        QCOMPARE(delegate.states,
                 (QList<AudioEngineState>{AudioEngineState::Playing, AudioEngineState::Stopped}));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(delegate.askedForNext.load(), 1);
        QCOMPARE(engine.playedAmount(), 0.0);
    }

    void pauseResumeAndStop()
    {
        pt::GstAudioEngine engine(testSink());
        RecordingDelegate delegate;
        engine.setDelegate(&delegate);

        engine.resume(); // nothing to resume
        engine.pause();  // nothing to pause
        engine.play(m_long);
        QTRY_COMPARE_WITH_TIMEOUT(engine.state(), AudioEngineState::Playing, 3000);
        engine.pause();
        QTRY_COMPARE_WITH_TIMEOUT(engine.state(), AudioEngineState::Paused, 3000);
        const double heldAt = engine.playedAmount();
        QTest::qWait(150);
        QCOMPARE(engine.playedAmount(), heldAt);
        engine.resume();
        QTRY_COMPARE_WITH_TIMEOUT(engine.state(), AudioEngineState::Playing, 3000);
        engine.stop();
        QCOMPARE(engine.state(), AudioEngineState::Stopped);
        QCOMPARE(engine.playedAmount(), 0.0);
        QTRY_COMPARE(delegate.states.size(), 4);
        QCOMPARE(delegate.states,
                 (QList<AudioEngineState>{AudioEngineState::Playing, AudioEngineState::Paused,
                                          AudioEngineState::Playing, AudioEngineState::Stopped}));
        // A stopped engine reports nothing more when stopped again.
        engine.stop();
        QTest::qWait(50);
        QCOMPARE(delegate.states.size(), 4);
    }

    void seekMovesThePlayedAmount()
    {
        pt::GstAudioEngine engine(testSink());
        engine.play(m_long);
        QTRY_COMPARE_WITH_TIMEOUT(engine.state(), AudioEngineState::Playing, 3000);
        engine.pause();
        QTRY_COMPARE_WITH_TIMEOUT(engine.state(), AudioEngineState::Paused, 3000);
        engine.seek(0.6);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(engine.playedAmount() - 0.6) < 0.05, 2000);
        engine.seek(-1); // below the start: from the start
        QTRY_VERIFY_WITH_TIMEOUT(engine.playedAmount() < 0.05, 2000);
        engine.stop();
    }

    // Tracks come as the brand serves them: MP3, and AAC in an MP4 container. Each file is a
    // second of tone encoded here; a missing decoder shows as an error report.
    void playsTheFormatsABrandServes_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("encoders");
        QTest::addColumn<QString>("encoding");
        QTest::newRow("MP3") << "tone.mp3" << QStringList{"lamemp3enc"} << "lamemp3enc ! id3v2mux";
        QTest::newRow("AAC in M4A")
            << "tone.m4a" << QStringList{"avenc_aac", "mp4mux"} << "avenc_aac ! mp4mux";
    }
    void playsTheFormatsABrandServes()
    {
        QFETCH(QString, fileName);
        QFETCH(QStringList, encoders);
        QFETCH(QString, encoding);
        if (!pt::test::hasElements(encoders))
            QSKIP(qPrintable(QStringLiteral("No %1 on this machine to make the track with")
                                 .arg(encoders.join(QStringLiteral(", ")))));
        const QString path = m_dir.filePath(fileName);
        QVERIFY(pt::test::runPipeline(QStringLiteral("%1 ! %2 ! filesink location=\"%3\"")
                                          .arg(pt::test::toneSource(1.0), encoding, path)));

        pt::GstAudioEngine engine(testSink());
        RecordingDelegate delegate;
        engine.setDelegate(&delegate);
        engine.play(QUrl::fromLocalFile(path));
        QTRY_COMPARE_WITH_TIMEOUT(engine.state(), AudioEngineState::Playing, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(engine.currentLength() - 1.0) < 0.15, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(engine.state(), AudioEngineState::Stopped, 5000);
        QCOMPARE(delegate.states,
                 (QList<AudioEngineState>{AudioEngineState::Playing, AudioEngineState::Stopped}));
    }

    void missingFileReportsError()
    {
        pt::GstAudioEngine engine(testSink());
        RecordingDelegate delegate;
        engine.setDelegate(&delegate);
        engine.play(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("absent.wav"))));
        QTRY_COMPARE_WITH_TIMEOUT(delegate.states, QList<AudioEngineState>{AudioEngineState::Error},
                                  3000);
        QCOMPARE(engine.state(), AudioEngineState::Error);
        QCOMPARE(engine.playedAmount(), 0.0);
    }

    // The second file is taken in about-to-finish; the switch is reported as a new playing
    // state once the new stream starts, and the end of the second file stops the engine.
    void nextFileFollowsWithoutStopping()
    {
        pt::GstAudioEngine engine(testSink());
        RecordingDelegate delegate;
        delegate.nextUrls = {m_second};
        engine.setDelegate(&delegate);

        engine.play(m_short);
        QTRY_COMPARE_WITH_TIMEOUT(engine.currentUrl(), m_second, 3000);
        QCOMPARE(engine.state(), AudioEngineState::Playing);
        QTRY_COMPARE_WITH_TIMEOUT(engine.state(), AudioEngineState::Stopped, 3000);
        QCOMPARE(delegate.states,
                 (QList<AudioEngineState>{AudioEngineState::Playing, AudioEngineState::Playing,
                                          AudioEngineState::Stopped}));
        QCOMPARE(delegate.askedForNext.load(), 2);
    }

    // Once the file that follows has been taken, a seek inside the current file stays in it
    // and the taken file still follows. (The file is long so that it is not read to its end
    // at once; only its last second plays.)
    void seekAfterTheNextFileWasTaken()
    {
        const QUrl longFile = m_thirty;
        pt::GstAudioEngine engine(testSink());
        RecordingDelegate delegate;
        delegate.nextUrls = {m_second};
        engine.setDelegate(&delegate);
        engine.play(longFile);
        QTRY_COMPARE_WITH_TIMEOUT(engine.state(), AudioEngineState::Playing, 3000);
        engine.seek(29.4);
        QTRY_VERIFY_WITH_TIMEOUT(delegate.askedForNext.load() >= 1, 3000);
        QCOMPARE(engine.currentUrl(), longFile);

        engine.seek(29.0);
        QTRY_VERIFY_WITH_TIMEOUT(engine.playedAmount() >= 29.0 && engine.playedAmount() < 29.3,
                                 3000);
        QCOMPARE(engine.currentUrl(), longFile);
        QTRY_COMPARE_WITH_TIMEOUT(engine.currentUrl(), m_second, 4000);
        QTRY_COMPARE_WITH_TIMEOUT(engine.state(), AudioEngineState::Stopped, 3000);
        QCOMPARE(delegate.states,
                 (QList<AudioEngineState>{AudioEngineState::Playing, AudioEngineState::Playing,
                                          AudioEngineState::Stopped}));
    }

    // The URL is queued while the long first file is still far from its end (a short one is
    // read to its end as soon as it starts, possibly before the queueing call), and only its
    // last half second plays.
    void queuedNextUrlIsTakenBeforeTheDelegate()
    {
        pt::GstAudioEngine engine(testSink());
        RecordingDelegate delegate;
        engine.setDelegate(&delegate);
        engine.play(m_thirty);
        QTRY_COMPARE_WITH_TIMEOUT(engine.state(), AudioEngineState::Playing, 3000);
        engine.setNextUrl(m_second, false);
        QCOMPARE(delegate.askedForNext.load(), 0);
        engine.seek(29.5);
        QTRY_COMPARE_WITH_TIMEOUT(engine.currentUrl(), m_second, 4000);
        QTRY_COMPARE_WITH_TIMEOUT(engine.state(), AudioEngineState::Stopped, 3000);
        QCOMPARE(delegate.askedForNext.load(), 1); // only at the end of the second file
    }

    // A seek takes a moment to go through the pipeline, during which GStreamer answers no
    // position. The target is reported meanwhile, never 0 (a hold-to-seek step or "previous"
    // taken then would start from the beginning). Seeks sent in quick succession (a slider
    // drag) end at the last one.
    void positionDuringASeekIsItsTarget_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::addColumn<QList<double>>("targets");
        QTest::newRow("playing, one seek") << false << QList<double>{12.0};
        QTest::newRow("playing, a drag") << false << QList<double>{5.0, 6.0, 7.5, 9.0, 20.0};
        QTest::newRow("playing, backwards") << false << QList<double>{20.0, 3.5};
        QTest::newRow("paused, a drag") << true << QList<double>{8.0, 9.0, 10.0};
    }
    void positionDuringASeekIsItsTarget()
    {
        QFETCH(bool, paused);
        QFETCH(QList<double>, targets);
        pt::GstAudioEngine engine(testSink());
        engine.play(m_thirty);
        QTRY_COMPARE_WITH_TIMEOUT(engine.state(), AudioEngineState::Playing, 3000);
        if (paused) {
            engine.pause();
            QTRY_COMPARE_WITH_TIMEOUT(engine.state(), AudioEngineState::Paused, 3000);
        }
        QElapsedTimer sinceLastSeek;
        for (const double target : targets) {
            engine.seek(target);
            sinceLastSeek.start();
            QCOMPARE(engine.playedAmount(), target);
        }
        const double last = targets.last();
        // Sample the position while the seeks complete, with the event loop running.
        QDeadlineTimer deadline(400);
        double lowest = last;
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            lowest = std::min(lowest, engine.playedAmount());
        }
        QVERIFY2(lowest >= last - 0.01, qPrintable(QString::number(lowest)));
        // And it went there: no further than the time since allows.
        const double played = engine.playedAmount();
        QVERIFY2(played < last + double(sinceLastSeek.elapsed()) / 1000 + 0.1,
                 qPrintable(QString::number(played)));
        engine.stop();
    }

    // A seek past the end, however far (the desktop sends any 64-bit position; the file's
    // length may not be known yet when it arrives), lands on the end: the file that follows
    // plays, and the position meanwhile never lies past the end.
    void seekFarPastTheEndMovesOn_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("waitForLength");
        QTest::addColumn<bool>("paused");
        constexpr double mprisLargest = double(std::numeric_limits<qint64>::max()) / 1e6;
        QTest::newRow("the desktop's largest position, length unknown")
            << mprisLargest << false << false;
        QTest::newRow("the largest double, length unknown")
            << std::numeric_limits<double>::max() << false << false;
        QTest::newRow("the desktop's largest position") << mprisLargest << true << false;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << true << false;
        QTest::newRow("just past the end") << 31.0 << true << false;
        QTest::newRow("paused: moves on and stays paused") << 1e300 << true << true;
    }
    void seekFarPastTheEndMovesOn()
    {
        QFETCH(double, seconds);
        QFETCH(bool, waitForLength);
        QFETCH(bool, paused);
        pt::GstAudioEngine engine(testSink());
        RecordingDelegate delegate;
        delegate.nextUrls = {m_long};
        engine.setDelegate(&delegate);
        engine.play(m_thirty);
        if (waitForLength) {
            QTRY_COMPARE_WITH_TIMEOUT(engine.state(), AudioEngineState::Playing, 3000);
            QTRY_VERIFY_WITH_TIMEOUT(engine.currentLength() > 29, 2000);
        }
        if (paused) {
            engine.pause();
            QTRY_COMPARE_WITH_TIMEOUT(engine.state(), AudioEngineState::Paused, 3000);
        }
        engine.seek(seconds);
        QDeadlineTimer deadline(5000);
        while (engine.currentUrl() != m_long && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const double played = engine.playedAmount();
            QVERIFY2(played >= 0 && played <= 30.1, qPrintable(QString::number(played)));
        }
        QCOMPARE(engine.currentUrl(), m_long); // asked for at the end of the first file
        if (paused) {
            QTRY_COMPARE(delegate.states.size(), 3);
            QCOMPARE(delegate.states.last(), AudioEngineState::Paused);
            QCOMPARE(engine.state(), AudioEngineState::Paused);
            QTest::qWait(200);
            QCOMPARE(engine.playedAmount(), 0.0); // at the start of the next file, held there
            engine.stop();
            return;
        }
        QVERIFY(!delegate.states.contains(AudioEngineState::Error));
        QTRY_COMPARE_WITH_TIMEOUT(engine.state(), AudioEngineState::Stopped, 3000);
    }

    // With nothing to follow, a seek past the end ends the file; a seek to nowhere (NaN) does
    // nothing, and one to minus infinity goes to the start.
    void seekPastTheEndOfTheLastFileStops()
    {
        pt::GstAudioEngine engine(testSink());
        RecordingDelegate delegate;
        engine.setDelegate(&delegate);
        engine.play(m_thirty);
        QTRY_COMPARE_WITH_TIMEOUT(engine.state(), AudioEngineState::Playing, 3000);
        engine.seek(10);
        QTRY_VERIFY_WITH_TIMEOUT(engine.playedAmount() >= 10, 2000);
        engine.seek(std::numeric_limits<double>::quiet_NaN());
        QVERIFY(engine.playedAmount() >= 10);
        engine.seek(-std::numeric_limits<double>::infinity());
        QTRY_VERIFY_WITH_TIMEOUT(engine.playedAmount() < 1, 2000);
        engine.seek(std::numeric_limits<double>::max());
        QTRY_COMPARE_WITH_TIMEOUT(engine.state(), AudioEngineState::Stopped, 3000);
        QCOMPARE(delegate.states,
                 (QList<AudioEngineState>{AudioEngineState::Playing, AudioEngineState::Stopped}));
        QCOMPARE(engine.playedAmount(), 0.0);
    }

    // The sound server corks our stream while another program takes the output; the sink
    // asks for a pause and, once uncorked, to play again. Both reach the player as the audio
    // session's interruption notice.
    void corkedSinkAnnouncesAnInterruption()
    {
        GstElement *sink = nullptr;
        pt::GstAudioEngine::Options options = testSink();
        options.sinkCreated = [&sink](GstElement *made) { sink = made; };
        pt::GstAudioEngine engine(options);
        QList<int> types;
        pt::NotificationObserver observer = pt::NotificationCenter::defaultCenter().addObserver(
            pt::AudioSession::InterruptionNotification, [&types](const pt::Notification &note) {
                types.append(note.userInfo.value(pt::AudioSession::InterruptionTypeKey).toInt());
            });
        engine.play(m_long);
        QTRY_COMPARE_WITH_TIMEOUT(engine.state(), AudioEngineState::Playing, 3000);
        QVERIFY(sink);
        for (const GstState requested : {GST_STATE_PAUSED, GST_STATE_PLAYING}) {
            gst_element_post_message(sink,
                                     gst_message_new_request_state(GST_OBJECT(sink), requested));
        }
        QTRY_COMPARE(types, (QList<int>{pt::AudioSession::InterruptionBegan,
                                        pt::AudioSession::InterruptionEnded}));
        // The engine itself leaves the decision to the player.
        QCOMPARE(engine.state(), AudioEngineState::Playing);
        engine.stop();
    }

    void flushedNextUrlSwitchesAtOnce()
    {
        pt::GstAudioEngine engine(testSink());
        RecordingDelegate delegate;
        engine.setDelegate(&delegate);
        engine.play(m_long);
        QTRY_COMPARE_WITH_TIMEOUT(engine.state(), AudioEngineState::Playing, 3000);
        engine.setNextUrl(m_short, true);
        QCOMPARE(engine.currentUrl(), m_short);
        QTRY_COMPARE_WITH_TIMEOUT(delegate.states.size(), 2, 3000);
        QCOMPARE(delegate.states.last(), AudioEngineState::Playing);
        QTRY_VERIFY_WITH_TIMEOUT(engine.currentLength() > 0.3, 2000);
        QVERIFY(engine.currentLength() < 0.5);
        engine.stop();

        // A stopped engine is not started by a flushed URL.
        engine.setNextUrl(m_long, true);
        QTest::qWait(100);
        QCOMPARE(engine.state(), AudioEngineState::Stopped);
    }

    // A stop while the next file starts: the listeners saw the file before it playing, so they
    // are told it stopped, and nothing plays afterwards.
    void stopWhileTheNextFileStartsIsReported()
    {
        pt::GstAudioEngine engine(testSink());
        RecordingDelegate delegate;
        engine.setDelegate(&delegate);
        engine.play(m_long);
        QTRY_COMPARE_WITH_TIMEOUT(engine.state(), AudioEngineState::Playing, 3000);
        QTRY_COMPARE(delegate.states.size(), 1);
        engine.setNextUrl(m_thirty, true);
        engine.stop();
        QTRY_COMPARE_WITH_TIMEOUT(delegate.states.last(), AudioEngineState::Stopped, 3000);
        QTest::qWait(300);
        QCOMPARE(delegate.states.last(), AudioEngineState::Stopped);
        QCOMPARE(engine.state(), AudioEngineState::Stopped);
    }
};

QTEST_MAIN(TestAudioEngine)
#include "tst_audioengine.moc"
