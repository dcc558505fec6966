#pragma once

#include "Platform/Net/HttpRequest.h"

#include <QJsonDocument>
#include <optional>

namespace pt {

// The media types a JSON reply may carry: "application/json", "text/json" and
// "text/javascript", parameters such as charset ignored.
bool isJsonContentType(const QByteArray &contentType);

// A response as it arrived (after redirects). `json` is set when the content type is a JSON
// type and the body parses as a JSON object or array.
struct HttpResponse
{
    int status = 0;
    QUrl url; // where the final response came from
    HttpHeaders headers;
    QByteArray body;
    std::optional<QJsonDocument> json;

    QByteArray contentType() const { return headers.value(QByteArrayLiteral("Content-Type")); }
    // The one success rule of the REST layer: a 2xx status with a JSON content type and a
    // JSON body. Everything else counts as a failure.
    bool isSuccess() const { return status >= 200 && status <= 299 && json.has_value(); }
};

// Fills `json` from the body when the content type allows it.
void decodeJsonBody(HttpResponse &response);

} // namespace pt
