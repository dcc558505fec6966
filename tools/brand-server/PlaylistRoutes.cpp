#include "tools/brand-server/BrandServer.h"
#include "tools/brand-server/Routes.h"

#include <QJsonArray>
#include <QJsonObject>

// The classes' playlists from the "playlists" fixture; track URLs point at the media folder.
// An unknown playlist is refused with {"result": false}, as the server does.
namespace pt::brandserver {

namespace {

QJsonObject playlistWithIdentifier(const QJsonArray &playlists, qint64 identifier)
{
    for (const QJsonValue &playlist : playlists) {
        if (playlist.toObject().value(QStringLiteral("id")).toInteger(-1) == identifier)
            return playlist.toObject();
    }
    return {};
}

// The class of the catalogue that names this playlist as its own. Generated catalogues list
// class N at place N - 1, so that place is tried before the whole list.
QJsonObject classOfPlaylist(const QJsonArray &classes, qint64 identifier)
{
    const auto names = [identifier](const QJsonValue &detail) {
        return detail.toObject()
                   .value(QStringLiteral("playlist"))
                   .toObject()
                   .value(QStringLiteral("id"))
                   .toInteger(-1) == identifier;
    };
    const qint64 guess = identifier - 1001;
    if (guess >= 0 && guess < classes.size() && names(classes.at(guess)))
        return classes.at(guess).toObject();
    for (const QJsonValue &detail : classes) {
        if (names(detail))
            return detail.toObject();
    }
    return {};
}

// A generated catalogue (--classes) is larger than the playlist fixture, whose playlists follow
// the class number with a period of 40 (track count, first track, mode): class C beyond it gets
// the playlist of class (C - 1) % 40 + 1 under its own playlist's identifier and mode (the class
// detail pairs routines with tracks only when the two modes agree).
QJsonObject generatedPlaylist(const QJsonArray &playlists, const QJsonArray &classes,
                              qint64 identifier)
{
    constexpr qint64 fixturePeriod = 40;
    const QJsonObject owner = classOfPlaylist(classes, identifier);
    if (owner.isEmpty())
        return {};
    const qint64 classId = owner.value(QStringLiteral("id")).toInteger();
    QJsonObject playlist =
        playlistWithIdentifier(playlists, 1000 + (classId - 1) % fixturePeriod + 1);
    if (playlist.isEmpty())
        return {};
    playlist.insert(QStringLiteral("id"), identifier);
    playlist.insert(QStringLiteral("name"), QStringLiteral("Class %1 Mix").arg(classId));
    playlist.insert(
        QStringLiteral("mode"),
        owner.value(QStringLiteral("playlist")).toObject().value(QStringLiteral("mode")));
    return playlist;
}

} // namespace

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
            QJsonObject playlist = playlistWithIdentifier(playlists, identifier);
            if (playlist.isEmpty()) {
                const QJsonArray classes = fixtures.value(QStringLiteral("essentials"))
                                               .toObject()
                                               .value(QStringLiteral("classes"))
                                               .toArray();
                playlist = generatedPlaylist(playlists, classes, identifier);
            }
            if (playlist.isEmpty())
                return ServerReply::failure();
            return ServerReply::success(QStringLiteral("response"), playlist);
        });
}

} // namespace pt::brandserver
