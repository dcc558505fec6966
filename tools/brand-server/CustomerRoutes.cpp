/*
 * Registers two GET routes: one answers the programs fixture's list of programs, the other the
 * subscription of the member whose token arrives in the TOKEN header.
 */
#include "tools/brand-server/BrandServer.h"
#include "tools/brand-server/Routes.h"

#include <QJsonObject>

// The brand's programs and the member's membership.
namespace pt::brandserver {

void registerCustomerRoutes(BrandServer &server)
{
    // The lambdas capture these by reference, so they rely on the server's fixtures and members
    // outliving its routes.
    Fixtures &fixtures = server.fixtures();
    Members &members = server.members();

    server.addRoute("GET", QStringLiteral("/customers/programs"),
                    [&fixtures](const ServerRequest &) {
                        const QJsonObject response{
                            {QStringLiteral("programs"), fixtures.value(QStringLiteral("programs"))
                                                             .toObject()
                                                             .value(QStringLiteral("programs"))}};
                        return ServerReply::success(QStringLiteral("response"), response);
                    });

    server.addRoute(
        "GET", QStringLiteral("/subscriptions/detail"), [&members](const ServerRequest &request) {
            const auto member = members.withToken(QString::fromUtf8(request.header("TOKEN")));
            // An unknown token and a member without a subscription both get the same failure
            // reply.
            if (!member || member->subscription.isEmpty())
                return ServerReply::failure();
            return ServerReply::success(QStringLiteral("subscription"), member->subscription);
        });
}

} // namespace pt::brandserver
