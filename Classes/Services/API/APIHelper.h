#pragma once

#include "Platform/Net/HttpClient.h"

#include <QJsonDocument>
#include <QLocale>
#include <QString>
#include <QUrl>
#include <optional>

// The conventions every request to the brand's REST server follows: one fresh client per
// request carrying the standard headers, URLs built from the current endpoint, and one check
// of the response envelope. Class operations only; nothing is kept between requests.
class APIHelper
{
public:
    // What a call expects under "response".
    enum class ResponseType { Object, List };

    static inline const QByteArray TokenHeader = QByteArrayLiteral("TOKEN");
    static inline const QByteArray AcceptHeader = QByteArrayLiteral("ACCEPT");
    static inline const QByteArray ContentTypeHeader = QByteArrayLiteral("CONTENT_TYPE");
    static inline const QByteArray CustomerHeader = QByteArrayLiteral("CUSTOMER");
    static inline const QByteArray BuildHeader = QByteArrayLiteral("MOBILE_BUILD");
    static inline const QByteArray VersionHeader = QByteArrayLiteral("MOBILE_VERSION");
    static inline const QByteArray LanguageHeader = QByteArrayLiteral("MOBILE_LANGUAGE");
    static inline const QByteArray MediaTypeV1 =
        QByteArrayLiteral("application/vnd.pulsetide-v1+json");

    // A client for the current locale.
    static pt::HttpClient managerWithVersion(int version);
    // "MOBILE_LANGUAGE" is always a locale identifier: the C or POSIX locale sends the
    // bundle's "CFBundleDevelopmentRegion" in that form (en_US when it names none).
    // Every request carries the version-1 media type whatever the version asked for: the
    // server knows no other. The member's token is read from the stored account now, so a
    // client reflects the sign-in state at the moment it is built. Answers are read up to the
    // setting "api_max_body_megabytes" (16 when absent or not above 0, at most 1024); a longer
    // one fails as the request's transport error.
    static pt::HttpClient managerWithVersionLocale(int version, const QLocale &locale);

    // "https://" or "http://" by the current endpoint's "secure", its host, then the path
    // (which starts with "/"). Without a current endpoint the URL has no host, and a request
    // to it fails as a transport failure.
    static QUrl urlForResource(const QString &path);

    // One path segment with every character outside [A-Za-z0-9._~-] percent-encoded, so a
    // value put into a path can never add segments or a query.
    static QString pathSegment(const QString &value);

    static bool validResponse(const QJsonDocument &response);
    // A JSON object whose "result" is a boolean or number that reads as true, and, when a type
    // is given, whose "response" is of that type.
    static bool validResponseExpectsResponseType(const QJsonDocument &response,
                                                 std::optional<ResponseType> type);

    static bool isUnauthenticatedRequest(const pt::HttpClient &client);
};
