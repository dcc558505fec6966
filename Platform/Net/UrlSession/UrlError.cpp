/*
 * Turns URL error codes into Error values in this namespace's domain, with a short English
 * description when no message is given.
 */
#include "Platform/Net/UrlSession/UrlError.h"

namespace pt::UrlError {

// Any code not listed, including one from another domain, reads as "unknown error".
QString describe(int code)
{
    switch (code) {
    case Cancelled:
        return QStringLiteral("cancelled");
    case BadUrl:
        return QStringLiteral("bad URL");
    case TimedOut:
        return QStringLiteral("timed out");
    case CannotFindHost:
        return QStringLiteral("cannot find host");
    case CannotConnectToHost:
        return QStringLiteral("cannot connect to host");
    case NetworkConnectionLost:
        return QStringLiteral("network connection lost");
    case NotConnectedToInternet:
        return QStringLiteral("not connected to the internet");
    case BadServerResponse:
        return QStringLiteral("bad server response");
    case DataNotAllowed:
        return QStringLiteral("cellular data not allowed");
    case SecureConnectionFailed:
        return QStringLiteral("secure connection failed");
    case CannotWriteToFile:
        return QStringLiteral("cannot write to file");
    default:
        return QStringLiteral("unknown error");
    }
}

// An empty message is replaced by the code's description, so every Error made here carries text.
Error make(Code code, const QString &message)
{
    return Error{domain, int(code), message.isEmpty() ? describe(code) : message};
}

} // namespace pt::UrlError
