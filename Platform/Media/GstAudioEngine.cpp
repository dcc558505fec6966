#include "Platform/Media/GstAudioEngine.h"

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Media/AudioSession.h"
#include "Platform/Media/MediaLogging.h"
#include "Platform/Media/MediaTime.h"

#include <QFileInfo>
#include <QMetaObject>
#include <cmath>
#include <gst/gst.h>
#include <mutex>

namespace pt {

namespace {

constexpr guint kPlayFlagAudio = 1u << 1; // playbin's GST_PLAY_FLAG_AUDIO: no video, no text

bool initialiseGStreamer()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        GError *error = nullptr;
        ok = gst_init_check(nullptr, nullptr, &error);
        if (!ok) {
            qCWarning(lcMedia) << "GStreamer did not initialise:"
                               << (error ? error->message : "unknown error");
            g_clear_error(&error);
        }
    });
    return ok;
}

double secondsFromNanoseconds(gint64 value)
{
    return value > 0 ? double(value) / double(GST_SECOND) : 0.0;
}

} // namespace

// One playbin and the bus hook that carries its id. Destroying it stops the pipeline first,
// so no streaming thread or bus callback can reach the engine afterwards.
struct PlaybinPipeline
{
    GstAudioEngine *engine = nullptr;
    quint64 id = 0;
    GstElement *playbin = nullptr;

    ~PlaybinPipeline()
    {
        if (!playbin)
            return;
        gst_element_set_state(playbin, GST_STATE_NULL);
        if (GstBus *bus = gst_element_get_bus(playbin)) {
            gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
            gst_object_unref(bus);
        }
        gst_object_unref(playbin);
    }

    // Runs on whichever thread posted the message: hand it over to the engine's thread.
    static GstBusSyncReply onBusMessage(GstBus *, GstMessage *message, gpointer data)
    {
        auto *self = static_cast<PlaybinPipeline *>(data);
        GstAudioEngine *engine = self->engine;
        const quint64 id = self->id;
        std::shared_ptr<GstMessage> held(gst_message_ref(message), gst_message_unref);
        QMetaObject::invokeMethod(
            engine, [engine, id, held] { engine->handleBusMessage(id, held.get()); },
            Qt::QueuedConnection);
        return GST_BUS_DROP;
    }

    static void onAboutToFinish(GstElement *, gpointer data)
    {
        auto *self = static_cast<PlaybinPipeline *>(data);
        self->engine->aboutToFinish(self);
    }
};

GstAudioEngine::GstAudioEngine(QObject *parent) : GstAudioEngine(Options{}, parent) {}

GstAudioEngine::GstAudioEngine(Options options, QObject *parent)
    : AudioEngine(parent), m_options(std::move(options))
{
    if (m_options.sinkDescription.trimmed().isEmpty())
        m_options.sinkDescription = defaultSinkDescription();
    qRegisterMetaType<pt::AudioEngineState>();
    initialiseGStreamer();
}

GstAudioEngine::~GstAudioEngine()
{
    tearDown();
}

QString GstAudioEngine::defaultSinkDescription()
{
    const QString fromEnvironment = qEnvironmentVariable("PT_AUDIO_SINK").trimmed();
    return fromEnvironment.isEmpty() ? QStringLiteral("autoaudiosink") : fromEnvironment;
}

bool GstAudioEngine::isAvailable()
{
    if (!initialiseGStreamer())
        return false;
    GstElementFactory *factory = gst_element_factory_find("playbin");
    if (!factory)
        return false;
    gst_object_unref(factory);
    return true;
}

void GstAudioEngine::tearDown()
{
    m_pipeline.reset();
    clearSeek();
    m_streamsStarted = 0;
    std::lock_guard lock(m_nextMutex);
    m_gaplessUrls.clear();
}

void GstAudioEngine::report(AudioEngineState state)
{
    m_state = state;
    if (m_delegate)
        m_delegate->engineDidChangeState(state);
    Q_EMIT stateChanged(state);
}

void GstAudioEngine::reportLater(AudioEngineState state)
{
    // Commands answer before any report arrives, as the pipeline's own reports do.
    m_state = state;
    QMetaObject::invokeMethod(
        this,
        [this, state] {
            if (m_delegate)
                m_delegate->engineDidChangeState(state);
            Q_EMIT stateChanged(state);
        },
        Qt::QueuedConnection);
}

void GstAudioEngine::play(const QUrl &fileUrl)
{
    tearDown();
    {
        std::lock_guard lock(m_nextMutex);
        m_queuedNextUrl.clear();
    }
    m_currentUrl = fileUrl;
    m_target = AudioEngineState::Playing;
    // A new file is reported as playing once its pipeline plays, even after another one.
    m_state = AudioEngineState::Stopped;
    if (!startPipeline(fileUrl, GST_STATE_PLAYING))
        reportLater(AudioEngineState::Error);
}

bool GstAudioEngine::startPipeline(const QUrl &fileUrl, int gstState)
{
    if (!initialiseGStreamer())
        return false;
    GstElement *playbin = gst_element_factory_make("playbin", nullptr);
    GError *error = nullptr;
    GstElement *sink = gst_parse_bin_from_description(
        m_options.sinkDescription.toUtf8().constData(), TRUE, &error);
    if (!playbin || !sink) {
        qCWarning(lcMedia) << "Audio pipeline could not be built:"
                           << (error ? error->message : "playbin missing");
        g_clear_error(&error);
        if (playbin)
            gst_object_unref(playbin);
        if (sink)
            gst_object_unref(sink);
        return false;
    }
    g_clear_error(&error);
    if (m_options.sinkCreated)
        m_options.sinkCreated(sink);

    m_pipeline = std::make_unique<PlaybinPipeline>();
    m_pipeline->engine = this;
    m_pipeline->id = m_nextPipelineId++;
    m_pipeline->playbin = GST_ELEMENT(gst_object_ref_sink(playbin));
    g_object_set(playbin, "audio-sink", sink, "flags", kPlayFlagAudio, "uri",
                 fileUrl.toEncoded().constData(), nullptr);
    g_signal_connect(playbin, "about-to-finish", G_CALLBACK(PlaybinPipeline::onAboutToFinish),
                     m_pipeline.get());
    GstBus *bus = gst_element_get_bus(playbin);
    gst_bus_set_sync_handler(bus, &PlaybinPipeline::onBusMessage, m_pipeline.get(), nullptr);
    gst_object_unref(bus);

    if (gst_element_set_state(playbin, GstState(gstState)) == GST_STATE_CHANGE_FAILURE) {
        tearDown();
        return false;
    }
    return true;
}

void GstAudioEngine::pause()
{
    if (m_state != AudioEngineState::Playing || !m_pipeline)
        return;
    m_target = AudioEngineState::Paused;
    gst_element_set_state(m_pipeline->playbin, GST_STATE_PAUSED);
}

void GstAudioEngine::resume()
{
    if (m_state != AudioEngineState::Paused || !m_pipeline)
        return;
    m_target = AudioEngineState::Playing;
    gst_element_set_state(m_pipeline->playbin, GST_STATE_PLAYING);
}

void GstAudioEngine::stop()
{
    // A file that was starting has not reported yet: listeners still hold the state of the
    // file before it (say Playing), so they are told too.
    const bool wasStarting = m_target != AudioEngineState::Stopped;
    m_target = AudioEngineState::Stopped;
    tearDown();
    {
        std::lock_guard lock(m_nextMutex);
        m_queuedNextUrl.clear();
    }
    if (m_state != AudioEngineState::Stopped || wasStarting)
        reportLater(AudioEngineState::Stopped);
}

void GstAudioEngine::seek(double seconds)
{
    if (!m_pipeline)
        return;
    // A target past the end lands on the end: the file is then read out, and what follows it
    // plays (or the engine stops), as after a file played to its end.
    const double target = MediaTime::seekTarget(seconds, currentLength());
    if (std::isnan(target))
        return;
    QUrl alreadyTaken;
    {
        std::lock_guard lock(m_nextMutex);
        if (!m_gaplessUrls.isEmpty())
            alreadyTaken = m_gaplessUrls.first();
    }
    if (!alreadyTaken.isEmpty()) {
        // Once playbin holds the next URI, a flushing seek moves it straight to that file.
        // Start the current file afresh instead, with the taken URI queued to follow again.
        const bool paused = m_target == AudioEngineState::Paused;
        tearDown();
        {
            std::lock_guard lock(m_nextMutex);
            m_queuedNextUrl = alreadyTaken;
        }
        if (!startPipeline(m_currentUrl, paused ? GST_STATE_PAUSED : GST_STATE_PLAYING)) {
            report(AudioEngineState::Error);
            return;
        }
        m_pendingSeek = target;
        m_seekTarget = target;
        return;
    }
    requestSeek(target);
}

void GstAudioEngine::requestSeek(double target)
{
    m_seekTarget = target;
    if (m_seekInFlight) {
        m_pendingSeek = target;
        return;
    }
    seekInPipeline(target);
}

void GstAudioEngine::seekInPipeline(double target)
{
    const gint64 position = MediaTime::ticksFromSeconds(target, double(GST_SECOND));
    const bool sent = gst_element_seek_simple(
        m_pipeline->playbin, GST_FORMAT_TIME,
        GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), position);
    // Before the pipeline has prerolled a seek is refused; it is sent again once it has.
    m_seekInFlight = sent;
    m_pendingSeek = sent ? -1 : target;
}

void GstAudioEngine::seekCompleted()
{
    if (!m_seekInFlight) {
        // A seek asked for before the pipeline could take one goes now.
        if (m_pendingSeek >= 0)
            seekInPipeline(m_pendingSeek);
        return;
    }
    // The pipeline posts async-done for its own state changes too, and this runs a turn after
    // the message was posted: the seek is over only once the pipeline answers a position again
    // (it answers none while the flush is on its way).
    gint64 position = 0;
    if (!gst_element_query_position(m_pipeline->playbin, GST_FORMAT_TIME, &position))
        return;
    m_seekInFlight = false;
    if (m_pendingSeek >= 0)
        seekInPipeline(m_pendingSeek);
    else
        m_seekTarget = -1;
}

void GstAudioEngine::clearSeek()
{
    m_pendingSeek = -1;
    m_seekTarget = -1;
    m_seekInFlight = false;
}

void GstAudioEngine::setNextUrl(const QUrl &fileUrl, bool flush)
{
    if (flush) {
        if (m_target == AudioEngineState::Playing && m_pipeline)
            play(fileUrl);
        return;
    }
    std::lock_guard lock(m_nextMutex);
    m_queuedNextUrl = fileUrl;
}

double GstAudioEngine::playedAmount() const
{
    if (!m_pipeline || m_state == AudioEngineState::Stopped)
        return 0.0;
    if (m_seekTarget >= 0) {
        // Asked for before the length was known, the target may lie past the end.
        const double length = currentLength();
        return length > 0 ? std::min(m_seekTarget, length) : m_seekTarget;
    }
    gint64 position = 0;
    if (!gst_element_query_position(m_pipeline->playbin, GST_FORMAT_TIME, &position))
        return 0.0;
    return secondsFromNanoseconds(position);
}

double GstAudioEngine::currentLength() const
{
    if (!m_pipeline)
        return 0.0;
    gint64 duration = 0;
    if (!gst_element_query_duration(m_pipeline->playbin, GST_FORMAT_TIME, &duration))
        return 0.0;
    return secondsFromNanoseconds(duration);
}

void GstAudioEngine::aboutToFinish(PlaybinPipeline *pipeline)
{
    QUrl next;
    {
        std::lock_guard lock(m_nextMutex);
        next = std::exchange(m_queuedNextUrl, QUrl());
    }
    if (next.isEmpty() && m_delegate)
        next = m_delegate->engineExpectsNextUrl();
    if (next.isEmpty())
        return;
    // Must be set here, on the streaming thread, for playbin to join the files without a gap.
    g_object_set(pipeline->playbin, "uri", next.toEncoded().constData(), nullptr);
    std::lock_guard lock(m_nextMutex);
    m_gaplessUrls.append(next);
}

void GstAudioEngine::handleStreamStart()
{
    if (++m_streamsStarted == 1)
        return; // the file play() started
    QUrl started;
    {
        std::lock_guard lock(m_nextMutex);
        if (m_gaplessUrls.isEmpty())
            return;
        started = m_gaplessUrls.takeFirst();
    }
    m_currentUrl = started;
    clearSeek();
    if (m_delegate)
        m_delegate->engineDidStartNextUrl(started);
    // A paused engine moves on to the next file too, when it is sought past the end of the
    // current one; it stays paused there.
    report(m_target == AudioEngineState::Paused ? AudioEngineState::Paused
                                                : AudioEngineState::Playing);
}

void GstAudioEngine::announceInterruption(void *rawMessage)
{
    // The sound server corks our stream while another program takes the output (a call, an
    // alarm) and uncorks it afterwards; the sink passes that on as a request to pause or to
    // play. The player decides what to do, as with any audio-session interruption.
    GstState requested = GST_STATE_VOID_PENDING;
    gst_message_parse_request_state(static_cast<GstMessage *>(rawMessage), &requested);
    int type;
    if (requested == GST_STATE_PLAYING)
        type = AudioSession::InterruptionEnded;
    else if (requested == GST_STATE_PAUSED)
        type = AudioSession::InterruptionBegan;
    else
        return;
    qCInfo(lcMedia) << "Audio output"
                    << (type == AudioSession::InterruptionBegan ? "taken by another program"
                                                                : "given back");
    NotificationCenter::defaultCenter().post(AudioSession::InterruptionNotification, {},
                                             {{AudioSession::InterruptionTypeKey, type}});
}

void GstAudioEngine::handleBusMessage(quint64 pipelineId, void *rawMessage)
{
    if (!m_pipeline || m_pipeline->id != pipelineId)
        return; // from a pipeline that has been replaced since
    auto *message = static_cast<GstMessage *>(rawMessage);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR: {
        GError *error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        qCWarning(lcMedia) << "Playback failed:" << (error ? error->message : "unknown error");
        g_clear_error(&error);
        m_target = AudioEngineState::Stopped;
        tearDown();
        report(AudioEngineState::Error);
        break;
    }
    case GST_MESSAGE_EOS:
        m_target = AudioEngineState::Stopped;
        tearDown();
        report(AudioEngineState::Stopped);
        break;
    case GST_MESSAGE_STREAM_START:
        handleStreamStart();
        break;
    case GST_MESSAGE_ASYNC_DONE:
        if (GST_MESSAGE_SRC(message) == GST_OBJECT(m_pipeline->playbin))
            seekCompleted();
        break;
    case GST_MESSAGE_REQUEST_STATE:
        announceInterruption(message);
        break;
    case GST_MESSAGE_STATE_CHANGED: {
        if (GST_MESSAGE_SRC(message) != GST_OBJECT(m_pipeline->playbin))
            break;
        GstState oldState, newState, pending;
        gst_message_parse_state_changed(message, &oldState, &newState, &pending);
        if (newState >= GST_STATE_PAUSED)
            seekCompleted();
        if (newState == GST_STATE_PLAYING && m_target == AudioEngineState::Playing &&
            m_state != AudioEngineState::Playing)
            report(AudioEngineState::Playing);
        else if (newState == GST_STATE_PAUSED && m_target == AudioEngineState::Paused &&
                 m_state != AudioEngineState::Paused)
            report(AudioEngineState::Paused);
        break;
    }
    default:
        break;
    }
}

} // namespace pt
