#include "tools/brand-server/BrandServer.h"
#include "tools/brand-server/Routes.h"

#include <QJsonArray>
#include <QJsonObject>

// The classes' playlists from the "playlists" fixture; track URLs point at the media folder.
// An unknown playlist is refused with {"result": false}, as the server does.
namespace pt::brandserver {

void registerPlaylistRoutes(BrandServer &server)
{
    Fixtures &fixtures = server.fixtures();

    server.addRoute(
        "GET", QStringLiteral("/playlists/([^/]+)"), [&fixtures](const ServerRequest &request) {
            bool isNumber = false;
            const qint64 identifier = request.captures.value(0).toLongLong(&isNumber);
            if (!isNumber)
                return ServerReply::failure();
            const QJsonArray playlists = fixtures.value(QStringLiteral("playlists"))
                                             .toObject()
                                             .value(QStringLiteral("playlists"))
                                             .toArray();
            for (const QJsonValue &playlist : playlists) {
                if (playlist.toObject().value(QStringLiteral("id")).toInteger(-1) == identifier)
                    return ServerReply::success(QStringLiteral("response"), playlist);
            }
            return ServerReply::failure();
        });
}

} // namespace pt::brandserver
