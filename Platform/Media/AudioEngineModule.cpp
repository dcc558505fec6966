#include "Platform/Media/AudioEngineModule.h"

#include "Platform/Core/Modules.h"
#include "Platform/Media/MediaLogging.h"

#include <QMetaObject>

namespace pt {

namespace {

// Stands in for the engine when GStreamer cannot be had: nothing plays, and every play
// reports the error state later, on the main thread, as the engine's contract says.
class SilentAudioEngine final : public AudioEngine
{
public:
    void setDelegate(AudioEngineDelegate *delegate) override { m_delegate = delegate; }
    void play(const QUrl &) override { reportLater(AudioEngineState::Error); }
    void pause() override {}
    void resume() override {}
    void stop() override
    {
        // Only an engine whose last delivered report was not Stopped, such as one showing Error
        // after a play, reports Stopped again.
        if (m_state != AudioEngineState::Stopped)
            reportLater(AudioEngineState::Stopped);
    }
    void seek(double) override {}
    void setNextUrl(const QUrl &, bool) override {}
    AudioEngineState state() const override { return m_state; }
    double playedAmount() const override { return 0; }
    double currentLength() const override { return 0; }

private:
    void reportLater(AudioEngineState state)
    {
        // m_state changes only when the queued call runs, so state() keeps the previous value
        // until the report is delivered.
        QMetaObject::invokeMethod(
            this,
            [this, state] {
                m_state = state;
                if (m_delegate)
                    m_delegate->engineDidChangeState(state);
                Q_EMIT stateChanged(state);
            },
            Qt::QueuedConnection);
    }

    AudioEngineDelegate *m_delegate = nullptr;
    AudioEngineState m_state = AudioEngineState::Stopped;
};

} // namespace

std::unique_ptr<AudioEngine> makeAudioEngine()
{
    // A null lookup result and a factory returning null both fall through to the silent engine
    // below.
    const auto make = reinterpret_cast<MakeAudioEngineFunction>(
        Modules::resolve(QString::fromLatin1(kAudioEngineModule), kMakeAudioEngineSymbol));
    if (AudioEngine *engine = make ? make() : nullptr)
        return std::unique_ptr<AudioEngine>(engine);
    qCWarning(lcMedia) << "No audio engine: music will not play";
    return std::make_unique<SilentAudioEngine>();
}

} // namespace pt
