/*
 * Builds the pieces shared by every API call. These are an HTTP client carrying the stored token,
 * the media type, the customer, the build, the version and the language headers, the resource URL
 * under the configured endpoint, and the check of a response envelope. The client reads the
 * account, brand and config services each time it is built, so a new sign-in or endpoint applies
 * to the next call. An empty token header marks a client as unauthenticated.
 */
#include "Services/API/APIHelper.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Core/VersionHistory.h"
#include "Services/Account/AccountService.h"
#include "Services/Brand/BrandService.h"
#include "Services/Config/ConfigService.h"

#include <QJsonObject>

namespace {

std::optional<QString> storedToken()
{
    // The stored account decides whether any token exists; with no account, no token is sent.
    AccountService service;
    const auto account = service.account();
    if (!account)
        return std::nullopt;
    return service.cleartextTokenForAccount(account);
}

QString customerIdentifier(const std::optional<Config> &config)
{
    const auto brand = BrandService::shared().brand();
    // With no brand or no config, the customer header is left out.
    if (!brand || !config)
        return {};
    return brand->identifierForEndpoint(config->endpoint);
}

// The server reads a locale identifier such as en_US. The C and POSIX locales (LANG=C.UTF-8
// on a container or a service) name no language, so they speak for the bundle's development
// language instead, in the same form.
QString localeIdentifier(const QLocale &locale)
{
    // en_US or de_DE pass through as they are. Only the C and any-language locales fall back:
    // first to the bundle's development region, then to en_US.
    if (locale.language() != QLocale::C && locale.language() != QLocale::AnyLanguage)
        return locale.name();
    const QLocale development(
        pt::Bundle::main().infoString(QStringLiteral("CFBundleDevelopmentRegion")));
    if (development.language() != QLocale::C && development.language() != QLocale::AnyLanguage)
        return development.name();
    return QStringLiteral("en_US");
}

} // namespace

pt::HttpClient APIHelper::managerWithVersion(int version)
{
    return managerWithVersionLocale(version, QLocale());
}

pt::HttpClient APIHelper::managerWithVersionLocale(int version, const QLocale &locale)
{
    Q_UNUSED(version);
    const auto config = ConfigService::shared().config();

    pt::HttpClient client;
    // A missing or empty token sends no token header, which isUnauthenticatedRequest reads as
    // signed out.
    if (const auto token = storedToken(); token && !token->isEmpty())
        client.setHeader(TokenHeader, token->toUtf8());
    client.setHeader(AcceptHeader, MediaTypeV1);
    client.setHeader(ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (const QString customer = customerIdentifier(config); !customer.isEmpty())
        client.setHeader(CustomerHeader, customer.toUtf8());
    client.setHeader(BuildHeader, pt::VersionHistory::currentBuild().toUtf8());
    client.setHeader(VersionHeader, pt::VersionHistory::currentVersion().toUtf8());
    client.setHeader(LanguageHeader, localeIdentifier(locale).toUtf8());
    if (config) {
        // Absent or unusable: the client's own bound, the setting's default.
        client.setMaxBodyBytes(
            config->bytesSettingForMegabytesKey(QStringLiteral("api_max_body_megabytes"))
                .value_or(0));
    }
    return client;
}

QUrl APIHelper::urlForResource(const QString &path)
{
    const auto config = ConfigService::shared().config();
    const auto endpoint = config ? config->currentEndpoint() : std::nullopt;
    const QString scheme =
        endpoint && endpoint->secure ? QStringLiteral("https://") : QStringLiteral("http://");
    const QString host = endpoint ? endpoint->host : QString();
    return QUrl(scheme + host + path, QUrl::StrictMode);
}

QString APIHelper::pathSegment(const QString &value)
{
    // Every reserved character is encoded, so "a b/c" becomes "a%20b%2Fc" and stays one segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

bool APIHelper::validResponse(const QJsonDocument &response)
{
    return validResponseExpectsResponseType(response, std::nullopt);
}

bool APIHelper::validResponseExpectsResponseType(const QJsonDocument &response,
                                                 std::optional<ResponseType> type)
{
    if (!response.isObject())
        return false;
    const QJsonObject envelope = response.object();
    const QJsonValue result = envelope.value(QStringLiteral("result"));
    // Only true or a non-zero number counts as success. false, 0, the string "1" or a missing
    // result all fail.
    const bool succeeded = result.isBool()     ? result.toBool()
                           : result.isDouble() ? result.toDouble() != 0.0
                                               : false;
    if (!succeeded)
        return false;
    if (!type)
        return true;
    const QJsonValue payload = envelope.value(QStringLiteral("response"));
    // The payload lives under "response". An expected Object needs a JSON object there, and any
    // other expected type needs an array.
    return *type == ResponseType::Object ? payload.isObject() : payload.isArray();
}

bool APIHelper::isUnauthenticatedRequest(const pt::HttpClient &client)
{
    return client.headers().value(TokenHeader).isEmpty();
}
