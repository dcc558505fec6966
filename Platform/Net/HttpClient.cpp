/*
 * Fills requests with the client's headers, time-out and body bound, hands them to the shared
 * network thread and turns each result into a promise. prepared() fills every field a request
 * leaves unset. send() rejects only on a transport failure, while sendJson() also rejects an
 * arrived response that fails jsonFailure's checks. The get, post and put helpers build the
 * request and go through sendJson. The process-wide default time-out is an atomic, so any thread
 * may read it.
 */
#include "Platform/Net/HttpClient.h"

#include "Platform/Net/NetworkThread.h"

#include <atomic>

namespace pt {

namespace {

// Read by any requesting thread; written by start-up code and tests.
std::atomic<std::chrono::milliseconds::rep> g_defaultTimeoutMs{30000};

// Checks status, then content type, then parsed JSON, so the first rule that fails names the
// error; e.g. a 404 with a JSON body rejects as UnacceptableStatus. An empty message lets
// HttpError::make use its fixed description.
std::optional<Error> jsonFailure(const HttpResponse &response)
{
    if (response.status < 200 || response.status > 299)
        return HttpError::make(HttpError::UnacceptableStatus,
                               QStringLiteral("unacceptable status %1").arg(response.status));
    if (!isJsonContentType(response.contentType()))
        return HttpError::make(HttpError::UnacceptableContentType, {});
    if (!response.json)
        return HttpError::make(HttpError::InvalidJson, {});
    return std::nullopt;
}

} // namespace

void HttpClient::setDefaultTimeout(std::chrono::milliseconds timeout)
{
    g_defaultTimeoutMs.store(timeout.count());
}

std::chrono::milliseconds HttpClient::defaultTimeout()
{
    return std::chrono::milliseconds(g_defaultTimeoutMs.load());
}

HttpRequest HttpClient::prepared(HttpRequest request) const
{
    // Starts from the client's headers and sets each request header over them, so a request header
    // replaces a client one of the same name (compared without case) at its position, and new
    // names go at the end.
    HttpHeaders merged = m_headers;
    for (const auto &[name, value] : request.headers.entries())
        merged.set(name, value);
    request.headers = std::move(merged);
    // Time-out order: the request's own, then the client's, then the process-wide default; a
    // negative value counts as unset too.
    if (request.timeout.count() <= 0)
        request.timeout = m_timeout.count() > 0 ? m_timeout : defaultTimeout();
    if (request.maxBodyBytes <= 0)
        request.maxBodyBytes = maxBodyBytes();
    return request;
}

Promise<HttpResponse> HttpClient::send(HttpRequest request) const
{
    auto deferred = Promise<HttpResponse>::pending();
    detail::NetworkThread::shared().enqueue(
        prepared(std::move(request)),
        [fulfil = deferred.fulfil, reject = deferred.reject](Result<HttpResponse> result) {
            if (result.ok())
                fulfil(std::move(result).value());
            else
                reject(result.error());
        });
    return deferred.promise;
}

Promise<HttpResponse> HttpClient::sendJson(HttpRequest request) const
{
    auto deferred = Promise<HttpResponse>::pending();
    detail::NetworkThread::shared().enqueue(
        prepared(std::move(request)),
        [fulfil = deferred.fulfil, reject = deferred.reject](Result<HttpResponse> result) {
            if (!result.ok()) {
                reject(result.error());
                return;
            }
            // A transport failure rejects as it came; only an arrived response is checked, and
            // jsonFailure's error replaces it.
            if (auto failure = jsonFailure(result.value()))
                reject(std::move(failure));
            else
                fulfil(std::move(result).value());
        });
    return deferred.promise;
}

Promise<HttpResponse> HttpClient::getJson(const QUrl &url, const QueryItems &query) const
{
    return sendJson(HttpRequest::get(url, query));
}

Promise<HttpResponse> HttpClient::postJson(const QUrl &url, const QJsonValue &body) const
{
    return sendJson(HttpRequest::post(url, body));
}

Promise<HttpResponse> HttpClient::putJson(const QUrl &url, const QJsonValue &body) const
{
    return sendJson(HttpRequest::put(url, body));
}

} // namespace pt
