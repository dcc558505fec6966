/*
 * Builds HTTP-domain errors and gives each code a short fixed text; make() uses that text whenever
 * the caller passes an empty message, so every error it builds carries a description.
 */
#include "Platform/Net/HttpError.h"

namespace pt::HttpError {

Error make(Code code, const QString &message)
{
    return Error{domain, code, message.isEmpty() ? describe(code) : message};
}

QString describe(Code code)
{
    switch (code) {
    case InvalidUrl:
        return QStringLiteral("invalid URL");
    case HostNotFound:
        return QStringLiteral("host not found");
    case ConnectionRefused:
        return QStringLiteral("connection refused");
    case TimedOut:
        return QStringLiteral("timed out");
    case TlsFailed:
        return QStringLiteral("TLS failure");
    case ConnectionClosed:
        return QStringLiteral("connection closed");
    case TooManyRedirects:
        return QStringLiteral("too many redirects");
    case InvalidRedirect:
        return QStringLiteral("invalid redirect");
    case Cancelled:
        return QStringLiteral("cancelled");
    case NetworkFailed:
        return QStringLiteral("network failure");
    case UnsafeRedirect:
        return QStringLiteral("unsafe redirect");
    case TooLarge:
        return QStringLiteral("answer too large");
    case UnacceptableStatus:
        return QStringLiteral("unacceptable status");
    case UnacceptableContentType:
        return QStringLiteral("unacceptable content type");
    case InvalidJson:
        return QStringLiteral("invalid JSON");
    }
    // Every enumerator returns inside the switch, so this is reached only for an integer cast to
    // Code that names no enumerator, e.g. Code(13).
    return QStringLiteral("unknown");
}

} // namespace pt::HttpError
