#pragma once

#include "Platform/Core/Error.h"

#include <QString>

namespace pt {

// Every failure of the HTTP client is a pt::Error in this domain with one of these codes.
// Transport failures come first; the last three only come from HttpClient::sendJson, which
// turns a response that arrived but is not a JSON success into a failure.
namespace HttpError {

inline const QString domain = QStringLiteral("http");

enum Code {
    InvalidUrl = 1, // not an http(s) URL with a host
    HostNotFound = 2,
    ConnectionRefused = 3,
    TimedOut = 4,         // no bytes moved within the request's time-out
    TlsFailed = 5,        // certificate or handshake error; never ignored
    ConnectionClosed = 6, // the peer closed the connection before the response was complete
    TooManyRedirects = 7,
    InvalidRedirect = 8, // a redirect without a usable Location
    Cancelled = 9,
    NetworkFailed = 10,      // any other transport error
    UnsafeRedirect = 11,     // to plain http from https, or a request with a body to another origin
    TooLarge = 12,           // the answer's body passed the request's bound; reading stopped there
    UnacceptableStatus = 20, // a status outside 200..299
    UnacceptableContentType = 21, // not a JSON content type
    InvalidJson = 22,             // empty body, or one that does not parse as a JSON document
};

Error make(Code code, const QString &message);
// A short, fixed name for the code ("timed out", ...), safe to log.
QString describe(Code code);

} // namespace HttpError

} // namespace pt
