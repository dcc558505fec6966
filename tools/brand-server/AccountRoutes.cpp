/*
 * Registers the account endpoints on a BrandServer, each answering from the server's Members
 * store. Sign-in looks a member up by email and password, while validation and the profile look
 * one up by the TOKEN header. The profile also requires that member's id to equal the id in the
 * path. Password reset only checks that the body names an email and an app scheme. Setting a new
 * password goes through Members::resetPassword with the path's captured segment and hands back the
 * member's email and token.
 */
#include "tools/brand-server/BrandServer.h"
#include "tools/brand-server/Routes.h"

// Sign-in, validation, profile and password reset. A refused call answers 200 with
// {"result": false}: the app tells a refusal from a transport failure by the envelope.
namespace pt::brandserver {

namespace {

const QByteArray kToken = QByteArrayLiteral("TOKEN");

} // namespace

void registerAccountRoutes(BrandServer &server)
{
    Members &members = server.members();

    server.addRoute("POST", QStringLiteral("/auth"), [&members](const ServerRequest &request) {
        const QJsonObject body = request.jsonBody();
        const auto member =
            members.withCredentials(body.value(QStringLiteral("email")).toString(),
                                    body.value(QStringLiteral("password")).toString());
        return member ? ServerReply::success(QStringLiteral("user"), member->user)
                      : ServerReply::failure();
    });

    server.addRoute("GET", QStringLiteral("/auth/validate"),
                    [&members](const ServerRequest &request) {
                        return members.withToken(QString::fromUtf8(request.header(kToken)))
                                   ? ServerReply::success()
                                   : ServerReply::failure();
                    });

    server.addRoute(
        "GET", QStringLiteral("/users/([^/]+)/profile"), [&members](const ServerRequest &request) {
            const auto member = members.withToken(QString::fromUtf8(request.header(kToken)));
            // The id is compared as text, so a member with id 7 gets its profile only at
            // /users/7/profile, and a valid token for another member is refused.
            if (!member || QString::number(member->id()) != request.captures.value(0))
                return ServerReply::failure();
            return ServerReply::success(QStringLiteral("user"), member->user);
        });

    // Answers alike for known and unknown addresses, so the call reveals no accounts.
    server.addRoute(
        "POST", QStringLiteral("/auth/password/reset"), [](const ServerRequest &request) {
            const QJsonObject body = request.jsonBody();
            const bool complete = !body.value(QStringLiteral("email")).toString().isEmpty() &&
                                  !body.value(QStringLiteral("app_scheme")).toString().isEmpty();
            return complete ? ServerReply::success() : ServerReply::failure();
        });

    server.addRoute(
        "POST", QStringLiteral("/auth/([^/]+)/password"), [&members](const ServerRequest &request) {
            const QString password =
                request.jsonBody().value(QStringLiteral("password")).toString();
            // The segment between /auth/ and /password is what resetPassword receives, for example
            // "abc" from /auth/abc/password; a null result answers the refusal envelope.
            const auto member = members.resetPassword(request.captures.value(0), password);
            if (!member)
                return ServerReply::failure();
            const QJsonObject update{{QStringLiteral("email"), member->email},
                                     {QStringLiteral("token"), member->token()}};
            return ServerReply::success(QStringLiteral("update"), update);
        });
}

} // namespace pt::brandserver
