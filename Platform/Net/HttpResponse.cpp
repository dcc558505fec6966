/*
 * Recognises JSON media types and fills a response's json field from its body.
 */
#include "Platform/Net/HttpResponse.h"

#include <QJsonParseError>

namespace pt {

bool isJsonContentType(const QByteArray &contentType)
{
    // Only the part before the first ';' counts, trimmed and lower-cased; "Application/JSON;
    // charset=utf-8" matches, and a missing header gives an empty type that matches none.
    const QByteArray mediaType = contentType.split(';').first().trimmed().toLower();
    return mediaType == "application/json" || mediaType == "text/json" ||
           mediaType == "text/javascript";
}

void decodeJsonBody(HttpResponse &response)
{
    // Cleared first, so a response decoded again never keeps an older document.
    response.json.reset();
    if (!isJsonContentType(response.contentType()) || response.body.trimmed().isEmpty())
        return;
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(response.body, &error);
    if (error.error == QJsonParseError::NoError && !document.isNull())
        response.json = std::move(document);
}

} // namespace pt
