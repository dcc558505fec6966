#include "Platform/Media/GstAudioEngine.h"
#include "tests/AudioEngine/WavFixture.h"

#include <QTemporaryDir>
#include <QTest>
#include <gst/gst.h>
#include <mutex>

using pt::AudioEngineState;

namespace {

constexpr int kSampleRate = 8000; // the fixture's files: mono, 16 bits

// Hands out the files that follow, one per request, as the audio service does.
class PlaylistDelegate : public pt::AudioEngineDelegate
{
public:
    explicit PlaylistDelegate(QList<QUrl> following) : m_following(std::move(following)) {}

    QUrl engineExpectsNextUrl() override
    {
        std::lock_guard lock(m_mutex);
        return m_following.isEmpty() ? QUrl() : m_following.takeFirst();
    }
    void engineDidStartNextUrl(const QUrl &fileUrl) override { started.append(fileUrl); }
    void engineDidChangeState(AudioEngineState state) override { states.append(state); }

    QList<QUrl> started;
    QList<AudioEngineState> states;

private:
    std::mutex m_mutex; // guards m_following: asked on the streaming thread
    QList<QUrl> m_following;
};

// What reached the appsink: the samples and where each buffer lies on the running time.
struct SinkRecord
{
    std::mutex mutex; // guards everything below: written on the streaming thread
    qint64 samples = 0;
    qint64 largestStepNs = 0; // the widest hole or overlap between consecutive buffers
    GstClockTime expectedNextNs = GST_CLOCK_TIME_NONE;
    int buffers = 0;
};

GstFlowReturn onNewSample(GstElement *appsink, gpointer data)
{
    auto *record = static_cast<SinkRecord *>(data);
    GstSample *sample = nullptr;
    g_signal_emit_by_name(appsink, "pull-sample", &sample);
    if (!sample)
        return GST_FLOW_EOS;
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    const GstSegment *segment = gst_sample_get_segment(sample);
    const qint64 samples = qint64(gst_buffer_get_size(buffer) / 2);
    const GstClockTime start =
        gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
    {
        std::lock_guard lock(record->mutex);
        if (GST_CLOCK_TIME_IS_VALID(record->expectedNextNs) && GST_CLOCK_TIME_IS_VALID(start)) {
            const qint64 step = qAbs(qint64(start) - qint64(record->expectedNextNs));
            record->largestStepNs = std::max(record->largestStepNs, step);
        }
        record->samples += samples;
        record->expectedNextNs = start + GstClockTime(samples) * GST_SECOND / kSampleRate;
        ++record->buffers;
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

} // namespace

// Four files of different lengths through one pipeline into an appsink: every sample of every
// file arrives, and each file's first buffer starts where the last one of the file before
// ended on the running time: no silence between them and nothing cut off.
class TestGapless : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!pt::GstAudioEngine::isAvailable())
            QSKIP("GStreamer or its playbin plugin is missing: install gstreamer1.0-plugins-base");
    }

    void fourFilesArriveWholeAndBackToBack()
    {
        QTemporaryDir dir;
        const QList<double> seconds{0.3, 0.5, 0.25, 0.45};
        QList<QUrl> files;
        qint64 expectedSamples = 0;
        for (qsizetype i = 0; i < seconds.size(); ++i) {
            const QString path = dir.filePath(QStringLiteral("track%1.wav").arg(i));
            QVERIFY(pt::test::writeSineWav(path, seconds.at(i), 300.0 + 150.0 * double(i)));
            files.append(QUrl::fromLocalFile(path));
            expectedSamples += qint64(seconds.at(i) * kSampleRate);
        }

        SinkRecord record;
        int sinksMade = 0;
        pt::GstAudioEngine::Options options;
        options.sinkDescription =
            QStringLiteral("capsfilter caps=audio/x-raw,format=S16LE,rate=8000,channels=1 ! "
                           "appsink name=probe sync=false emit-signals=true");
        options.sinkCreated = [&record, &sinksMade](GstElement *bin) {
            ++sinksMade;
            GstElement *appsink = gst_bin_get_by_name(GST_BIN(bin), "probe");
            g_signal_connect(appsink, "new-sample", G_CALLBACK(onNewSample), &record);
            gst_object_unref(appsink);
        };
        pt::GstAudioEngine engine(options);
        PlaylistDelegate delegate(files.mid(1));
        engine.setDelegate(&delegate);

        engine.play(files.first());
        QTRY_VERIFY_WITH_TIMEOUT(delegate.states.contains(AudioEngineState::Stopped), 10000);

        QCOMPARE(sinksMade, 1); // one pipeline: the files were never restarted one by one
        QCOMPARE(delegate.started, files.mid(1));
        QCOMPARE(delegate.states.count(AudioEngineState::Stopped), 1);
        QCOMPARE(delegate.states.count(AudioEngineState::Error), 0);
        std::lock_guard lock(record.mutex);
        QCOMPARE(record.samples, expectedSamples);
        // Less than one sample (125 us) between any two buffers.
        QVERIFY2(record.largestStepNs < GST_SECOND / kSampleRate,
                 qPrintable(QStringLiteral("step of %1 ns").arg(record.largestStepNs)));
        QVERIFY(record.buffers >= int(files.size()));
    }
};

QTEST_MAIN(TestGapless)
#include "tst_gapless.moc"
