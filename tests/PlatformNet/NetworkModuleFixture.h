#pragma once

#include "Platform/Net/HttpClient.h"
#include "Support/TestSupport.h"

#include <QStringList>
#include <mutex>

namespace pt::test {

// Nothing listens on port 1: a request that reaches the network is refused there.
inline QUrl unreachableUrl()
{
    return QUrl(QStringLiteral("http://127.0.0.1:1/customers/programs"));
}

// The error code the request ended with; 0 when it succeeded or never settled.
inline int failureOf(const Promise<HttpResponse> &promise)
{
    if (!waitForSettled(promise))
        return 0;
    return promise.error() ? promise.error()->code : 0;
}

// Collects the warnings and errors logged from any thread while it lives.
class LoggedWarnings
{
public:
    LoggedWarnings()
    {
        s_lines.clear();
        s_previous = qInstallMessageHandler(&LoggedWarnings::handle);
    }
    ~LoggedWarnings() { qInstallMessageHandler(s_previous); }

    QStringList lines() const
    {
        const std::lock_guard lock(s_mutex);
        return s_lines;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtWarningMsg || type == QtCriticalMsg) {
            const std::lock_guard lock(s_mutex);
            s_lines.append(message);
        }
        if (s_previous)
            s_previous(type, context, message);
    }

    static inline std::mutex s_mutex;
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace pt::test
