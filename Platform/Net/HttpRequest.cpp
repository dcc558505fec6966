/*
 * Method names, the case-insensitive header list, query appending and the request builders.
 * HttpHeaders is a plain ordered list searched from the front, so each lookup is one pass; set
 * keeps a name's first position, and remove drops every entry matching the name. urlWithQuery
 * encodes the parameters itself and puts them, in the given order, after any query the URL already
 * has.
 */
#include "Platform/Net/HttpRequest.h"

#include <QUrlQuery>

namespace pt {

QByteArray httpMethodName(HttpMethod method)
{
    switch (method) {
    case HttpMethod::Get:
        return QByteArrayLiteral("GET");
    case HttpMethod::Head:
        return QByteArrayLiteral("HEAD");
    case HttpMethod::Post:
        return QByteArrayLiteral("POST");
    case HttpMethod::Put:
        return QByteArrayLiteral("PUT");
    case HttpMethod::Delete:
        return QByteArrayLiteral("DELETE");
    }
    // Reached only for a value outside the enumerators, which falls back to GET.
    return QByteArrayLiteral("GET");
}

void HttpHeaders::set(const QByteArray &name, const QByteArray &value)
{
    for (auto &entry : m_entries) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            // Both name and value are replaced, so the spelling given last is the one sent; e.g.
            // setting "token" over "TOKEN" sends "token".
            entry = {name, value};
            return;
        }
    }
    m_entries.append({name, value});
}

void HttpHeaders::remove(const QByteArray &name)
{
    m_entries.removeIf(
        [&name](const Entry &e) { return e.first.compare(name, Qt::CaseInsensitive) == 0; });
}

bool HttpHeaders::contains(const QByteArray &name) const
{
    for (const auto &entry : m_entries) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray HttpHeaders::value(const QByteArray &name) const
{
    for (const auto &entry : m_entries) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return {};
}

QUrl urlWithQuery(const QUrl &url, const QueryItems &items)
{
    if (items.isEmpty())
        return url;
    // The existing query is taken in its encoded form, so its escapes are neither decoded nor
    // encoded again; e.g. "a=1" plus {{"b","x+y"}} gives "a=1&b=x%2By".
    QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    for (const auto &[key, value] : items) {
        if (!query.isEmpty())
            query += '&';
        query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    QUrl result = url;
    // StrictMode keeps our encoding as written; the tolerant default would be free to
    // re-normalise it.
    result.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return result;
}

HttpRequest HttpRequest::get(const QUrl &url, const QueryItems &query)
{
    HttpRequest request;
    request.url = url;
    request.query = query;
    return request;
}

HttpRequest HttpRequest::post(const QUrl &url, const QJsonValue &body)
{
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.url = url;
    request.jsonBody = body;
    return request;
}

HttpRequest HttpRequest::put(const QUrl &url, const QJsonValue &body)
{
    // PUT is built as a POST with the method changed, so both carry the JSON body the same way.
    HttpRequest request = post(url, body);
    request.method = HttpMethod::Put;
    return request;
}

} // namespace pt
