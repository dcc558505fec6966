/*
 * Stands in for the real audio engine so service tests can drive it without a pipeline. Every
 * command from the service is recorded in the public lists and counters, and it moves a local
 * state the way a pipeline might. The delegate hears of a state change only when a test calls
 * report(). Tests seed position and length directly, and state(), playedAmount() and
 * currentLength() read them back.
 */
#pragma once

#include "Platform/Media/AudioEngine.h"

#include <QList>
#include <QUrl>

// An engine whose state, position and length the test sets; it records every command and
// reports only when the test says so.
class FakeAudioEngine final : public pt::AudioEngine
{
public:
    // One entry per setNextUrl() call, with the flush flag exactly as the service passed it.
    struct NextUrl
    {
        QUrl url;
        bool flush = false;
    };

    void setDelegate(pt::AudioEngineDelegate *delegate) override { m_delegate = delegate; }
    void play(const QUrl &fileUrl) override
    {
        played.append(fileUrl);
        m_state = pt::AudioEngineState::Playing;
    }
    void pause() override
    {
        // Only a playing engine pauses; Stopped and Error are left as they are.
        if (m_state == pt::AudioEngineState::Playing)
            m_state = pt::AudioEngineState::Paused;
    }
    void resume() override
    {
        ++resumes;
        if (m_state == pt::AudioEngineState::Paused)
            m_state = pt::AudioEngineState::Playing;
    }
    void stop() override
    {
        ++stops;
        m_state = pt::AudioEngineState::Stopped;
        // Stopping drops the position, so a later resume() from Stopped leaves the state Stopped
        // at 0.
        position = 0;
    }
    void seek(double seconds) override
    {
        seeks.append(seconds);
        // Every seek is recorded, but a stopped engine keeps its position at 0.
        if (m_state != pt::AudioEngineState::Stopped)
            position = seconds;
    }
    void setNextUrl(const QUrl &fileUrl, bool flush) override { nextUrls.append({fileUrl, flush}); }

    pt::AudioEngineState state() const override { return m_state; }
    double playedAmount() const override { return position; }
    double currentLength() const override { return length; }

    // What the pipeline would report.
    void report(pt::AudioEngineState state)
    {
        m_state = state;
        if (m_delegate)
            m_delegate->engineDidChangeState(state);
    }
    // Changes the state silently, unlike report(), so the service learns nothing of it.
    void setState(pt::AudioEngineState state) { m_state = state; }
    pt::AudioEngineDelegate *delegate() const { return m_delegate; }

    QList<QUrl> played;
    QList<double> seeks;
    QList<NextUrl> nextUrls;
    int stops = 0;
    int resumes = 0;
    double position = 0;
    double length = 0;

private:
    pt::AudioEngineDelegate *m_delegate = nullptr;
    pt::AudioEngineState m_state = pt::AudioEngineState::Stopped;
};
