#pragma once

#include "Platform/Core/Error.h"

#include <QString>

namespace pt {

// Every failure a URL session reports is a pt::Error in this domain. The codes are the
// platform-style URL error codes, because they are what the download rows store in
// `errorCode` and what readers of those rows compare against.
namespace UrlError {

inline const QString domain = QStringLiteral("NSURLErrorDomain");

enum Code {
    Cancelled = -999,               // cancel() or cancelByProducingResumeData()
    BadUrl = -1000,                 // not an http(s) URL with a host
    TimedOut = -1001,               // no byte moved within the request time-out
    CannotFindHost = -1003,         // the host name did not resolve
    CannotConnectToHost = -1004,    // the connection was refused
    NetworkConnectionLost = -1005,  // the connection broke, or the body ended short
    NotConnectedToInternet = -1009, // no network at all
    BadServerResponse = -1011,      // a final status outside 2xx, or a range we cannot use
    DataNotAllowed = -1020,         // only cellular is available and the session may not use it
    SecureConnectionFailed = -1200, // TLS failed; certificate errors are never ignored
    CannotWriteToFile = -3003,      // the partial file could not be created or written
};

Error make(Code code, const QString &message = {});
// A short fixed description of the code, safe to log.
QString describe(int code);

} // namespace UrlError

} // namespace pt
