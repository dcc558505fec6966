#include "tools/brand-server/BrandServer.h"
#include "tools/brand-server/EssentialsCatalogue.h"
#include "tools/brand-server/Routes.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

// The Essentials catalogue: summary pages, the archived list, class details and artwork. The
// catalogue is the "essentials" fixture ({"classes": [...], "archived": [...]}), read on every
// request so that tests may replace it; without that file the demo catalogue is generated.
namespace pt::brandserver {

namespace {

QJsonObject catalogue(const Fixtures &fixtures)
{
    const QJsonValue stored = fixtures.value(QStringLiteral("essentials"));
    return stored.isObject() ? stored.toObject() : EssentialsCatalogue::generate();
}

std::optional<QDateTime> dateOf(const QJsonValue &value)
{
    const QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODate);
    return date.isValid() ? std::optional(date.toUTC()) : std::nullopt;
}

ServerReply classesReply(const QJsonArray &summaries)
{
    return ServerReply::success(QStringLiteral("response"),
                                QJsonObject{{QStringLiteral("classes"), summaries}});
}

// "newer": updated at or after the offset, oldest update first; "older": released at or
// before it, newest release first. "limit" cuts the page; without it the page is everything.
ServerReply summaryPage(const Fixtures &fixtures, const ServerRequest &request)
{
    const QString order = request.param(QStringLiteral("order"));
    const QString field = request.param(QStringLiteral("offset_field"));
    const auto offset = dateOf(request.param(QStringLiteral("offset_time")));
    const bool newer = order == QLatin1String("newer") && field == QLatin1String("updated_at");
    const bool older = order == QLatin1String("older") && field == QLatin1String("release_date");
    if ((!newer && !older) || !offset)
        return ServerReply::failure();
    int limit = -1;
    if (!request.param(QStringLiteral("limit")).isEmpty()) {
        bool ok = false;
        limit = request.param(QStringLiteral("limit")).toInt(&ok);
        if (!ok || limit < 0)
            return ServerReply::failure();
    }

    const QString key = newer ? QStringLiteral("updated_at") : QStringLiteral("release_date");
    struct Entry
    {
        QDateTime date;
        QJsonObject summary;
    };
    std::vector<Entry> entries;
    const QJsonArray classes = catalogue(fixtures).value(QStringLiteral("classes")).toArray();
    for (const QJsonValue &value : classes) {
        const auto date = dateOf(value.toObject().value(key));
        if (!date || (newer ? *date < *offset : *date > *offset))
            continue;
        entries.push_back({*date, EssentialsCatalogue::summaryOf(value.toObject())});
    }
    std::stable_sort(entries.begin(), entries.end(), [newer](const Entry &a, const Entry &b) {
        return newer ? a.date < b.date : a.date > b.date;
    });
    QJsonArray page;
    for (const Entry &entry : entries) {
        if (limit >= 0 && page.size() >= limit)
            break;
        page.append(entry.summary);
    }
    return classesReply(page);
}

ServerReply classDetail(const Fixtures &fixtures, const QString &identifier)
{
    const QJsonArray classes = catalogue(fixtures).value(QStringLiteral("classes")).toArray();
    for (const QJsonValue &value : classes) {
        const QJsonObject detail = value.toObject();
        if (QString::number(detail.value(QStringLiteral("id")).toInteger()) == identifier)
            return ServerReply::success(QStringLiteral("response"), detail);
    }
    ServerReply missing = ServerReply::failure();
    missing.status = 404;
    return missing;
}

// A colour per name that stays the same from run to run (qHash is seeded per process).
quint32 colourForName(const QString &name)
{
    quint32 hash = 2166136261u;
    for (const QChar c : name)
        hash = (hash ^ c.unicode()) * 16777619u;
    return hash & 0xFFFFFF;
}

} // namespace

void registerEssentialsRoutes(BrandServer &server)
{
    Fixtures &fixtures = server.fixtures();

    server.addRoute(
        "GET", QStringLiteral("/essentials/classes"),
        [&fixtures](const ServerRequest &request) { return summaryPage(fixtures, request); });
    server.addRoute("GET", QStringLiteral("/essentials/classes/([^/]+)"),
                    [&fixtures](const ServerRequest &request) {
                        return classDetail(fixtures, request.captures.value(0));
                    });
    // After the detail route, which would take "archived" for an identifier: the latest route
    // that matches answers.
    server.addRoute(
        "GET", QStringLiteral("/essentials/classes/archived"), [&fixtures](const ServerRequest &) {
            return classesReply(catalogue(fixtures).value(QStringLiteral("archived")).toArray());
        });
    // A drawn picture of the media folder's "artwork/" where there is one (the demo classes'
    // named artwork), else a plain square of a colour of the name's own.
    server.addRoute(
        "GET", QStringLiteral("/artwork/([A-Za-z0-9_-]+)\\.png"),
        [mediaDir = server.mediaDir()](const ServerRequest &request) {
            const QString name = request.captures.value(0);
            ServerReply reply;
            reply.contentType = QByteArrayLiteral("image/png");
            QFile drawn(mediaDir + QStringLiteral("/artwork/") + name + QStringLiteral(".png"));
            reply.body = drawn.open(QIODevice::ReadOnly)
                             ? drawn.readAll()
                             : EssentialsCatalogue::solidPng(32, 32, colourForName(name));
            return reply;
        });
}

} // namespace pt::brandserver
