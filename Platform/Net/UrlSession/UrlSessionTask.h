#pragma once

#include "Platform/Core/Error.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace pt {

class UrlSession;

// One download. Made suspended by its session; resume() starts it. Any thread may call its
// functions; the session's thread updates the counters.
class UrlSessionTask : public std::enable_shared_from_this<UrlSessionTask>
{
public:
    enum class State { Running, Suspended, Canceling, Completed };

    using ResumeDataHandler = std::function<void(const QByteArray &resumeData)>;

    quint64 taskIdentifier() const { return m_identifier; }
    // The URL the task was made for (redirects do not change it).
    QUrl originalRequestUrl() const { return m_url; }

    State state() const;
    qint64 countOfBytesReceived() const;
    qint64 countOfBytesExpectedToReceive() const; // -1 while unknown
    std::optional<Error> error() const;
    QString taskDescription() const;
    void setTaskDescription(const QString &text);
    // The strong ETag or Last-Modified date of the body, once its answer came; empty before,
    // and for a server that gives neither.
    QByteArray responseValidator() const;

    // Before resume(): the body is asked for as the range from byte 0, so that a server that
    // serves ranges states the file's total in Content-Range besides Content-Length; a body
    // shorter than either fails as cut. A server without ranges sends it whole, as always.
    void setAsksForStatedTotal(bool ask);
    bool asksForStatedTotal() const;

    void resume();
    // Completes the task with UrlError::Cancelled; the partial body is dropped.
    void cancel();
    // Completes the task with UrlError::Cancelled and hands the handler, on the session's
    // delegate queue, the data from which another session can go on where this one stopped.
    // The data are empty when the transfer cannot be resumed (nothing received yet, a server
    // without ranges or without a validator, or a task that had already completed).
    void cancelByProducingResumeData(ResumeDataHandler handler);

    UrlSessionTask(std::weak_ptr<UrlSession> session, quint64 identifier, QUrl url);

private:
    friend class UrlSession;
    friend class SessionWorker;

    void setState(State state);
    void setCounts(qint64 received, qint64 expected);
    void setValidator(const QByteArray &validator);
    void complete(std::optional<Error> error);

    const std::weak_ptr<UrlSession> m_session;
    const quint64 m_identifier;
    const QUrl m_url;
    mutable std::mutex m_mutex; // guards the fields below; the session's thread and callers
    State m_state = State::Suspended;
    qint64 m_received = 0;
    qint64 m_expected = -1;
    std::optional<Error> m_error;
    QString m_description;
    QByteArray m_validator;
    bool m_asksForStatedTotal = false;
    QByteArray m_pendingResumeData; // what a task made from resume data starts from
};

using UrlSessionTaskPtr = std::shared_ptr<UrlSessionTask>;

} // namespace pt
