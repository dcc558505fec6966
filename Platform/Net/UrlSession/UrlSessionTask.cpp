/*
 * Implements a download task's accessors and hands its control calls to the session that made it.
 * Every getter and setter takes the task's mutex, so callers on any thread and the session's
 * thread see consistent values. resume, cancel and cancelByProducingResumeData lock the weak
 * session pointer and forward to the session.
 */
#include "Platform/Net/UrlSession/UrlSessionTask.h"

#include "Platform/Net/UrlSession/UrlSession.h"

namespace pt {

UrlSessionTask::UrlSessionTask(std::weak_ptr<UrlSession> session, quint64 identifier, QUrl url)
    : m_session(std::move(session)), m_identifier(identifier), m_url(std::move(url))
{
}

UrlSessionTask::State UrlSessionTask::state() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

qint64 UrlSessionTask::countOfBytesReceived() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

qint64 UrlSessionTask::countOfBytesExpectedToReceive() const
{
    std::lock_guard lock(m_mutex);
    return m_expected;
}

std::optional<Error> UrlSessionTask::error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

QString UrlSessionTask::taskDescription() const
{
    std::lock_guard lock(m_mutex);
    return m_description;
}

void UrlSessionTask::setTaskDescription(const QString &text)
{
    std::lock_guard lock(m_mutex);
    m_description = text;
}

QByteArray UrlSessionTask::responseValidator() const
{
    std::lock_guard lock(m_mutex);
    return m_validator;
}

void UrlSessionTask::setValidator(const QByteArray &validator)
{
    std::lock_guard lock(m_mutex);
    m_validator = validator;
}

void UrlSessionTask::setAsksForStatedTotal(bool ask)
{
    std::lock_guard lock(m_mutex);
    m_asksForStatedTotal = ask;
}

bool UrlSessionTask::asksForStatedTotal() const
{
    std::lock_guard lock(m_mutex);
    return m_asksForStatedTotal;
}

void UrlSessionTask::setState(State state)
{
    std::lock_guard lock(m_mutex);
    m_state = state;
}

// Both counts change under one lock, so a reader never pairs a new received count with an old
// expected total.
void UrlSessionTask::setCounts(qint64 received, qint64 expected)
{
    std::lock_guard lock(m_mutex);
    m_received = received;
    m_expected = expected;
}

// State and error are set under one lock, so no reader sees Completed before the error is stored.
void UrlSessionTask::complete(std::optional<Error> error)
{
    std::lock_guard lock(m_mutex);
    m_state = State::Completed;
    m_error = std::move(error);
}

void UrlSessionTask::resume()
{
    // The task holds its session only weakly: once the session is destroyed, this and both cancel
    // calls do nothing, and a resume-data handler is dropped without being called.
    if (auto session = m_session.lock())
        session->resumeTask(shared_from_this());
}

void UrlSessionTask::cancel()
{
    if (auto session = m_session.lock())
        session->cancelTask(shared_from_this(), {}, false);
}

void UrlSessionTask::cancelByProducingResumeData(ResumeDataHandler handler)
{
    if (auto session = m_session.lock())
        session->cancelTask(shared_from_this(), std::move(handler), true);
}

} // namespace pt
