#pragma once

#include "Platform/Media/AudioEngine.h"

#include <QString>
#include <functional>
#include <memory>
#include <mutex>

typedef struct _GstElement GstElement;

namespace pt {

struct PlaybinPipeline;

// The audio engine over a GStreamer playbin. Every play() builds a new pipeline with its own
// id; bus messages of a pipeline that has since been replaced are dropped. Gapless: the
// next URI is set on the streaming thread in about-to-finish, and the switch counts only when
// the bus reports the new stream's start.
class GstAudioEngine final : public AudioEngine
{
    Q_OBJECT

public:
    struct Options
    {
        // A gst-launch description of the audio sink, e.g. "fakesink sync=true"; empty takes
        // defaultSinkDescription().
        QString sinkDescription;
        // Called with each sink bin made from the description, before its pipeline starts, so
        // that a caller can reach the elements it described (an appsink it reads from).
        std::function<void(GstElement *sinkBin)> sinkCreated;
    };

    explicit GstAudioEngine(QObject *parent = nullptr);
    explicit GstAudioEngine(Options options, QObject *parent = nullptr);
    ~GstAudioEngine() override;

    // PT_AUDIO_SINK when set, else "autoaudiosink".
    static QString defaultSinkDescription();
    // Whether GStreamer initialises and has playbin (tests skip without it).
    static bool isAvailable();

    void setDelegate(AudioEngineDelegate *delegate) override { m_delegate = delegate; }
    void play(const QUrl &fileUrl) override;
    void pause() override;
    void resume() override;
    void stop() override;
    void seek(double seconds) override;
    void setNextUrl(const QUrl &fileUrl, bool flush) override;

    AudioEngineState state() const override { return m_state; }
    double playedAmount() const override;
    double currentLength() const override;

    QUrl currentUrl() const { return m_currentUrl; }

private:
    friend struct PlaybinPipeline;

    // Builds a pipeline for the file and sets it going towards the GstState; false on failure.
    bool startPipeline(const QUrl &fileUrl, int gstState);
    void tearDown();
    // Sends the seek now, or keeps it for when the seek on its way has completed.
    void requestSeek(double seconds);
    void seekInPipeline(double seconds);
    void seekCompleted();
    void clearSeek();
    void report(AudioEngineState state);
    void reportLater(AudioEngineState state);
    void handleBusMessage(quint64 pipelineId, void *message);
    void announceInterruption(void *requestStateMessage);
    void handleStreamStart();
    // Streaming thread.
    void aboutToFinish(PlaybinPipeline *pipeline);

    Options m_options;
    AudioEngineDelegate *m_delegate = nullptr;
    std::unique_ptr<PlaybinPipeline> m_pipeline;
    quint64 m_nextPipelineId = 1;
    AudioEngineState m_state = AudioEngineState::Stopped;
    // What the member asked for, so that intermediate pipeline states are not reported.
    AudioEngineState m_target = AudioEngineState::Stopped;
    QUrl m_currentUrl;
    // Seeks run asynchronously: while one is on its way the pipeline answers no position or a
    // stale one, so the target is reported instead until it completes (ASYNC_DONE). At most one
    // seek is sent at a time; later ones wait in m_pendingSeek, the newest replacing the older.
    double m_pendingSeek = -1;
    double m_seekTarget = -1;
    bool m_seekInFlight = false;

    // Streams the current pipeline has started; the first is the file play() was given.
    int m_streamsStarted = 0;

    // Guards m_queuedNextUrl and m_gaplessUrls: the main thread and the streaming thread
    // (about-to-finish) both touch them.
    mutable std::mutex m_nextMutex;
    QUrl m_queuedNextUrl;
    // URIs handed to playbin, oldest first, whose streams have not started playing yet. A short
    // file is read to its end long before it has played, so more than one can be waiting.
    QList<QUrl> m_gaplessUrls;
};

} // namespace pt
