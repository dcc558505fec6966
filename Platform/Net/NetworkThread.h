#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Net/HttpResponse.h"

#include <QThread>
#include <functional>
#include <memory>
#include <mutex>

namespace pt::detail {

class NetworkWorker;

// The one thread that owns the QNetworkAccessManager. Requests are handed to it from any
// thread; it runs them, follows redirects itself, decodes the response and calls the
// completion on this thread. Callers hop to the main thread themselves.
class NetworkThread : public QThread
{
public:
    using Completion = std::function<void(Result<HttpResponse>)>;

    static NetworkThread &shared();
    ~NetworkThread() override;

    // `request.timeout` and `request.maxBodyBytes` must already be resolved (non-zero). Once the
    // thread has ended, the completion is called at once with a cancellation.
    void enqueue(HttpRequest request, Completion completion);
    // Ends the thread and waits for it; requests still queued are dropped.
    void stop();

protected:
    void run() override;

private:
    NetworkThread();

    // Guards m_worker: enqueuing threads post to it under the lock; the thread takes it away
    // (and deletes it) under the lock once its event loop has ended.
    std::mutex m_workerMutex;
    std::unique_ptr<NetworkWorker> m_worker; // lives on this thread; run() ends it there
};

} // namespace pt::detail
