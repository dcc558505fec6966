#pragma once

#include <QObject>
#include <QUrl>

namespace pt {

// The states an audio engine reports; the numbers are part of the engine's contract.
enum class AudioEngineState : int { Stopped = 0, Playing = 1, Paused = 2, Error = 3 };

// The engine's owner. engineExpectsNextUrl runs on the engine's streaming thread while the
// ending file's buffered audio still plays: answer at once, from memory only. An empty URL
// means "nothing follows". The other calls run on the main thread.
class AudioEngineDelegate
{
public:
    virtual ~AudioEngineDelegate() = default;
    virtual QUrl engineExpectsNextUrl() = 0;
    // A URL answered by engineExpectsNextUrl (or queued with setNextUrl) starts to play. Files
    // are read well ahead of playing them, so this comes later than the answer, possibly
    // after several answers. A state report follows: playing, or paused when the engine was
    // paused (a seek past the end of a paused file moves on to the next one).
    virtual void engineDidStartNextUrl(const QUrl &fileUrl) { Q_UNUSED(fileUrl); }
    virtual void engineDidChangeState(AudioEngineState state) = 0;
};

// Plays one local file after another. Commands are called on the main thread and never
// block it; state reports arrive later, on the main thread, through the delegate and
// stateChanged.
class AudioEngine : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void setDelegate(AudioEngineDelegate *delegate) = 0;

    virtual void play(const QUrl &fileUrl) = 0;
    // Only a playing engine pauses; only a paused one resumes.
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void stop() = 0;
    virtual void seek(double seconds) = 0;
    // flush: a playing engine switches to the URL at once. Without flush the URL follows
    // the current file without a gap, in place of asking the delegate.
    virtual void setNextUrl(const QUrl &fileUrl, bool flush) = 0;

    virtual AudioEngineState state() const = 0;
    // Seconds; 0 while stopped.
    virtual double playedAmount() const = 0;
    // Seconds of the current file; 0 while unknown.
    virtual double currentLength() const = 0;

Q_SIGNALS:
    void stateChanged(pt::AudioEngineState state);
};

} // namespace pt
