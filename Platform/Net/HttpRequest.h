#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>
#include <utility>

namespace pt {

enum class HttpMethod { Get, Head, Post, Put, Delete };

QByteArray httpMethodName(HttpMethod method);

// Header names are kept exactly as given ("TOKEN", "CONTENT_TYPE"): the brand's server reads
// them by those names. Order is kept too; setting a name again replaces its value in place.
class HttpHeaders
{
public:
    using Entry = std::pair<QByteArray, QByteArray>;

    void set(const QByteArray &name, const QByteArray &value);
    void remove(const QByteArray &name);
    // Names compare without regard to case, as HTTP has it.
    bool contains(const QByteArray &name) const;
    QByteArray value(const QByteArray &name) const;
    const QList<Entry> &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    QList<Entry> m_entries;
};

// GET parameters in the order given.
using QueryItems = QList<std::pair<QString, QString>>;

// Appends the items to the URL's query, every key and value percent-encoded; "+" in particular
// is sent as "%2B" so that a server decoding form-style does not read it as a space.
QUrl urlWithQuery(const QUrl &url, const QueryItems &items);

// One HTTP request. A JSON body is sent for POST and PUT with "Content-Type: application/json".
struct HttpRequest
{
    HttpMethod method = HttpMethod::Get;
    QUrl url;
    HttpHeaders headers;
    QueryItems query;
    std::optional<QJsonValue> jsonBody;
    // No bytes moving for this long ends the request with HttpError::TimedOut;
    // zero takes the client's default.
    std::chrono::milliseconds timeout{0};
    // The most of an answer's body that is read; past it the request ends with
    // HttpError::TooLarge. Zero takes the client's bound.
    qint64 maxBodyBytes = 0;
    // Headers that never travel to another origin on a redirect.
    QList<QByteArray> sensitiveHeaders{QByteArrayLiteral("TOKEN")};
    int maxRedirects = 5;
    // The path carries a secret (a reset token, say): logs show the host only.
    bool pathIsSecret = false;

    static HttpRequest get(const QUrl &url, const QueryItems &query = {});
    static HttpRequest post(const QUrl &url, const QJsonValue &body);
    static HttpRequest put(const QUrl &url, const QJsonValue &body);
};

} // namespace pt
