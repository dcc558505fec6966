/*
 * Registers every default route group on one server: account, customer, playlist, then Essentials.
 */
#include "tools/brand-server/Routes.h"

namespace pt::brandserver {

void registerDefaultRoutes(BrandServer &server)
{
    registerAccountRoutes(server);
    registerCustomerRoutes(server);
    registerPlaylistRoutes(server);
    registerEssentialsRoutes(server);
}

} // namespace pt::brandserver
