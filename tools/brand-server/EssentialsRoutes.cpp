#include "tools/brand-server/BrandServer.h"
#include "tools/brand-server/CatalogueIndex.h"
#include "tools/brand-server/EssentialsCatalogue.h"
#include "tools/brand-server/Routes.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <memory>

// The Essentials catalogue: summary pages, the archived list, class details and artwork. The
// catalogue is the "essentials" fixture ({"classes": [...], "archived": [...]}), which tests may
// replace at any time; without that file the demo catalogue is generated. Either is indexed
// once (CatalogueIndex) and again only when the fixture is replaced.
namespace pt::brandserver {

namespace {

using Catalogue = std::shared_ptr<CatalogueIndexCache>;

ServerReply classesReply(const QJsonArray &summaries)
{
    return ServerReply::success(QStringLiteral("response"),
                                QJsonObject{{QStringLiteral("classes"), summaries}});
}

// "newer": updated at or after the offset, oldest update first; "older": released at or
// before it, newest release first. "limit" cuts the page; without it the page is everything.
ServerReply summaryPage(CatalogueIndexCache &catalogue, const ServerRequest &request)
{
    const QString order = request.param(QStringLiteral("order"));
    const QString field = request.param(QStringLiteral("offset_field"));
    const QDateTime offset = CatalogueIndex::dateOf(request.param(QStringLiteral("offset_time")));
    const bool newer = order == QLatin1String("newer") && field == QLatin1String("updated_at");
    const bool older = order == QLatin1String("older") && field == QLatin1String("release_date");
    if ((!newer && !older) || !offset.isValid())
        return ServerReply::failure();
    int limit = -1;
    if (!request.param(QStringLiteral("limit")).isEmpty()) {
        bool ok = false;
        limit = request.param(QStringLiteral("limit")).toInt(&ok);
        if (!ok || limit < 0)
            return ServerReply::failure();
    }
    const auto index = catalogue.current();
    return classesReply(newer ? index->updatedSince(offset, limit)
                              : index->releasedUntil(offset, limit));
}

ServerReply classDetail(CatalogueIndexCache &catalogue, const QString &identifier)
{
    const QJsonObject detail = catalogue.current()->detail(identifier);
    if (!detail.isEmpty())
        return ServerReply::success(QStringLiteral("response"), detail);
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
    const Catalogue catalogue = std::make_shared<CatalogueIndexCache>(server.fixtures());

    server.addRoute(
        "GET", QStringLiteral("/essentials/classes"),
        [catalogue](const ServerRequest &request) { return summaryPage(*catalogue, request); });
    server.addRoute("GET", QStringLiteral("/essentials/classes/([^/]+)"),
                    [catalogue](const ServerRequest &request) {
                        return classDetail(*catalogue, request.captures.value(0));
                    });
    // After the detail route, which would take "archived" for an identifier: the latest route
    // that matches answers.
    server.addRoute("GET", QStringLiteral("/essentials/classes/archived"),
                    [catalogue](const ServerRequest &) {
                        return classesReply(catalogue->current()->archived());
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
