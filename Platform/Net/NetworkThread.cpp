#include "Platform/Net/NetworkThread.h"

#include "Platform/Core/NetworkAccess.h"
#include "Platform/Net/BoundedBody.h"
#include "Platform/Net/HttpError.h"
#include "Platform/Net/NetLogging.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

namespace pt::detail {

namespace {

struct Job
{
    HttpRequest request; // url already carries the query; headers shrink on cross-origin hops
    NetworkThread::Completion completion;
    int redirects = 0;
    bool timedOut = false;
    // The current hop's body, read as it arrives so that the bound holds while it comes.
    std::unique_ptr<BoundedBody> body;
    bool tooLarge = false;
};

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
               b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

bool isHttpUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QByteArray serialisedBody(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A bare scalar: serialise it inside an array and take the brackets off again.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

HttpError::Code transportCode(TransferError error)
{
    switch (error) {
    case TransferError::ConnectionRefused:
        return HttpError::ConnectionRefused;
    case TransferError::HostNotFound:
        return HttpError::HostNotFound;
    case TransferError::TimedOut:
        return HttpError::TimedOut;
    case TransferError::Cancelled:
        return HttpError::Cancelled;
    case TransferError::TlsHandshakeFailed:
        return HttpError::TlsFailed;
    case TransferError::RemoteHostClosed:
        return HttpError::ConnectionClosed;
    case TransferError::ProtocolUnknown:
        return HttpError::InvalidUrl;
    default:
        return HttpError::NetworkFailed;
    }
}

// Content (2xx) and server (4xx) error classes still mean that a complete HTTP response
// arrived; everything else is a transport failure even when a status was read.
bool isHttpLevelError(TransferError error)
{
    const int code = int(error);
    return error == TransferError::None || (code >= 201 && code <= 299) ||
           (code >= 401 && code <= 499);
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QString describeTarget(const HttpRequest &request)
{
    // Never the query: it may carry parameters that must not reach a log.
    const QString path = request.pathIsSecret ? QStringLiteral("/…") : request.url.path();
    return QString::fromLatin1(httpMethodName(request.method)) + QLatin1Char(' ') +
           request.url.host() + path;
}

} // namespace

class NetworkWorker : public QObject
{
public:
    void start(std::shared_ptr<Job> job);

private:
    void send(const std::shared_ptr<Job> &job);
    void finished(const std::shared_ptr<Job> &job, TransferReply *reply);
    void followRedirect(const std::shared_ptr<Job> &job, TransferReply *reply, int status);
    // Stops a hop whose answer passes the request's bound; it then finishes as TooLarge.
    static void refuseTooLarge(Job &job, TransferReply *reply);
    void fail(const std::shared_ptr<Job> &job, HttpError::Code code, const QString &message = {});
    // Made on the first request, on this thread; nullptr when the network cannot be had.
    NetworkAccess *access();

    NetworkAccess *m_access = nullptr; // child of this
};

NetworkAccess *NetworkWorker::access()
{
    if (!m_access) {
        if (const NetworkModule *module = networkModule())
            m_access = module->makeNetworkAccess(this);
    }
    return m_access;
}

void NetworkWorker::start(std::shared_ptr<Job> job)
{
    if (!isHttpUrl(job->request.url)) {
        fail(job, HttpError::InvalidUrl);
        return;
    }
    job->request.url = urlWithQuery(job->request.url, job->request.query);
    job->request.query.clear();
    send(job);
}

void NetworkWorker::send(const std::shared_ptr<Job> &job)
{
    NetworkAccess *network = access();
    if (!network) {
        fail(job, HttpError::NetworkFailed, QStringLiteral("The network is not available"));
        return;
    }
    const HttpRequest &request = job->request;
    TransferRequest transfer;
    transfer.url = request.url;
    // Redirects are followed by hand so that sensitive headers can be dropped per hop.
    transfer.redirects = TransferRequest::Redirects::Manual;
    for (const auto &[name, value] : request.headers.entries())
        transfer.headers.emplaceBack(name, value);
    if (request.jsonBody) {
        transfer.body = serialisedBody(*request.jsonBody);
        transfer.contentType = QByteArrayLiteral("application/json");
    }
    transfer.method = httpMethodName(request.method);
    TransferReply *reply = network->send(transfer);
    // Nothing past the bound is ever held: the network layer reads only a little ahead of
    // what is taken out, and the body is taken out as it arrives.
    reply->setReadBufferSize(kBoundedReadAheadBytes);
    job->body = std::make_unique<BoundedBody>(request.maxBodyBytes);
    connect(reply, &TransferReply::metaDataChanged, this, [job, reply] {
        // The length of a HEAD answer is the resource's; no body follows it.
        if (!job->tooLarge && job->request.method != HttpMethod::Head &&
            !announcedLengthFits(*reply, job->request.maxBodyBytes))
            refuseTooLarge(*job, reply);
    });
    connect(reply, &TransferReply::readyRead, this, [job, reply] {
        if (!job->tooLarge && !drainInto(*reply, *job->body))
            refuseTooLarge(*job, reply);
    });

    // An inactivity time-out: any progress in either direction restarts it.
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setInterval(request.timeout);
    connect(reply, &TransferReply::progressed, timer, [timer] { timer->start(); });
    connect(timer, &QTimer::timeout, reply, [job, reply] {
        job->timedOut = true;
        reply->abort();
    });
    timer->start();

    connect(reply, &TransferReply::tlsErrors, reply, [reply](int count) {
        // Not ignored: the reply fails with a handshake error after this.
        qCWarning(lcNet) << "TLS errors:" << count << "for host" << reply->url().host();
    });
    connect(reply, &TransferReply::finished, this, [this, job, reply] { finished(job, reply); });
}

void NetworkWorker::refuseTooLarge(Job &job, TransferReply *reply)
{
    job.tooLarge = true;
    job.body.reset();
    // May finish the reply at once.
    reply->abort();
}

void NetworkWorker::finished(const std::shared_ptr<Job> &job, TransferReply *reply)
{
    reply->deleteLater();
    if (job->timedOut) {
        fail(job, HttpError::TimedOut);
        return;
    }
    // What is left after the last readyRead.
    if (job->tooLarge || !drainInto(*reply, *job->body)) {
        job->body.reset();
        fail(job, HttpError::TooLarge,
             QStringLiteral("The answer is larger than %1 bytes").arg(job->request.maxBodyBytes));
        return;
    }
    const TransferError error = reply->error();
    const std::optional<int> statusAttribute = reply->httpStatus();
    if (!statusAttribute || !isHttpLevelError(error)) {
        fail(job, transportCode(error));
        return;
    }
    const int status = *statusAttribute;
    if (isRedirect(status) && reply->hasRawHeader(QByteArrayLiteral("Location"))) {
        followRedirect(job, reply, status);
        return;
    }

    HttpResponse response;
    response.status = status;
    response.url = reply->url();
    for (const auto &[name, value] : reply->rawHeaderPairs())
        response.headers.set(name, value);
    const QByteArray body = job->body->view();
    response.body = QByteArray(body.constData(), body.size()); // a copy: the body goes next
    job->body.reset();
    decodeJsonBody(response);
    qCDebug(lcNet) << describeTarget(job->request) << "->" << status;
    job->completion(std::move(response));
}

void NetworkWorker::followRedirect(const std::shared_ptr<Job> &job, TransferReply *reply,
                                   int status)
{
    if (++job->redirects > job->request.maxRedirects) {
        fail(job, HttpError::TooManyRedirects);
        return;
    }
    const QUrl location = QUrl::fromEncoded(reply->rawHeader(QByteArrayLiteral("Location")));
    const QUrl target = reply->url().resolved(location);
    if (!location.isValid() || !isHttpUrl(target)) {
        fail(job, HttpError::InvalidRedirect);
        return;
    }
    HttpRequest &request = job->request;
    const bool crossOrigin = !sameOrigin(request.url, target);
    // Whoever can answer with a redirect must not receive what the request carries: no hop
    // leaves TLS, and a body (e-mail and password, a new password) stays with its origin,
    // whatever the status would do with it.
    const bool leavesTls =
        request.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
        target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0;
    if (leavesTls || (crossOrigin && request.jsonBody)) {
        fail(job, HttpError::UnsafeRedirect);
        return;
    }
    if (crossOrigin) {
        for (const QByteArray &name : std::as_const(request.sensitiveHeaders))
            request.headers.remove(name);
    }
    // 303, and 301/302 after a POST as user agents do it, continue as a GET without body.
    const bool keepsMethod = status == 307 || status == 308 || request.method == HttpMethod::Get ||
                             request.method == HttpMethod::Head;
    if (!keepsMethod) {
        request.method = HttpMethod::Get;
        request.jsonBody.reset();
    }
    qCDebug(lcNet) << describeTarget(request) << "redirected" << status << "to" << target.host();
    request.url = target;
    send(job);
}

void NetworkWorker::fail(const std::shared_ptr<Job> &job, HttpError::Code code,
                         const QString &message)
{
    qCInfo(lcNet) << describeTarget(job->request) << "failed:" << HttpError::describe(code);
    job->completion(HttpError::make(code, message));
}

NetworkThread &NetworkThread::shared()
{
    static NetworkThread thread;
    return thread;
}

NetworkThread::NetworkThread() : m_worker(std::make_unique<NetworkWorker>())
{
    setObjectName(QStringLiteral("pt.network"));
    // Made here and moved over, so enqueue() can post to it at once: what is posted before
    // the thread runs waits in its queue instead of the caller waiting for the thread.
    m_worker->moveToThread(this);
    start();
    // Ended with the application object, not with the statics: the network module is opened
    // after this thread starts, so its statics go first, and the thread's replies and
    // per-thread data must go while the module is whole.
    qAddPostRoutine([] { shared().stop(); });
}

void NetworkThread::stop()
{
    quit();
    wait();
}

NetworkThread::~NetworkThread()
{
    quit();
    wait();
}

void NetworkThread::run()
{
    exec();
    std::unique_ptr<NetworkWorker> worker;
    {
        std::lock_guard lock(m_workerMutex);
        worker = std::move(m_worker);
    }
    // Deleted on its own thread, with the replies and the network manager it made there;
    // what was still posted to it goes with it.
    worker.reset();
}

void NetworkThread::enqueue(HttpRequest request, Completion completion)
{
    auto job = std::make_shared<Job>();
    job->request = std::move(request);
    job->completion = std::move(completion);
    {
        // Held while posting, so the worker cannot be deleted between the check and the post.
        std::lock_guard lock(m_workerMutex);
        if (NetworkWorker *worker = m_worker.get()) {
            QMetaObject::invokeMethod(
                worker, [worker, job] { worker->start(job); }, Qt::QueuedConnection);
            return;
        }
    }
    job->completion(
        HttpError::make(HttpError::Cancelled, QStringLiteral("The application is ending")));
}

} // namespace pt::detail
