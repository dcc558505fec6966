#pragma once

#include "Platform/Core/Promise.h"
#include "Platform/Net/HttpError.h"
#include "Platform/Net/HttpResponse.h"

#include <chrono>

namespace pt {

// A small HTTP client for the brand's JSON REST API. It is cheap to create (one per request is
// fine) and may be used from any thread: the transfer runs on the shared network thread, the
// response is decoded there, and promise continuations run on the main thread.
//
//     HttpClient client;
//     client.setHeader("TOKEN", token);
//     client.getJson(url, {{"limit", "20"}})
//         .then([](const HttpResponse &r) { use(r.json->object()); })
//         .catchError([](const std::optional<Error> &e) { ... });
//
// TLS errors are never ignored, and a header listed in HttpRequest::sensitiveHeaders ("TOKEN"
// by default) is dropped when a redirect leads to another scheme, host or port.
class HttpClient
{
public:
    // Headers sent with every request of this client, before the request's own (which win on
    // equal names).
    void setHeader(const QByteArray &name, const QByteArray &value) { m_headers.set(name, value); }
    const HttpHeaders &headers() const { return m_headers; }
    // Zero takes the process-wide default.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    // The most of an answer's body its requests read (zero or less: kDefaultMaxBodyBytes). An
    // answer announced past it is refused at its head, a longer body is cut off as it passes
    // it, and either ends the request as HttpError::TooLarge.
    void setMaxBodyBytes(qint64 bytes) { m_maxBodyBytes = bytes; }
    qint64 maxBodyBytes() const
    {
        return m_maxBodyBytes > 0 ? m_maxBodyBytes : kDefaultMaxBodyBytes;
    }
    static constexpr qint64 kDefaultMaxBodyBytes = 16 * 1024 * 1024;

    // Fulfils with every response that arrived, whatever its status; rejects with an
    // HttpError transport code only.
    Promise<HttpResponse> send(HttpRequest request) const;
    // Fulfils only when HttpResponse::isSuccess(); otherwise rejects with a transport code,
    // UnacceptableStatus, UnacceptableContentType or InvalidJson.
    Promise<HttpResponse> sendJson(HttpRequest request) const;

    Promise<HttpResponse> getJson(const QUrl &url, const QueryItems &query = {}) const;
    Promise<HttpResponse> postJson(const QUrl &url, const QJsonValue &body) const;
    Promise<HttpResponse> putJson(const QUrl &url, const QJsonValue &body) const;

    // The time-out of requests that set none (30 s unless changed; tests shorten it).
    static void setDefaultTimeout(std::chrono::milliseconds timeout);
    static std::chrono::milliseconds defaultTimeout();

private:
    HttpRequest prepared(HttpRequest request) const;

    HttpHeaders m_headers;
    std::chrono::milliseconds m_timeout{0};
    qint64 m_maxBodyBytes = 0;
};

} // namespace pt
