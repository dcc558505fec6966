#pragma once

namespace pt::brandserver {

class BrandServer;

// Each area of the API registers its routes from a file of its own.
void registerAccountRoutes(BrandServer &server);
void registerCustomerRoutes(BrandServer &server);
void registerPlaylistRoutes(BrandServer &server);
void registerEssentialsRoutes(BrandServer &server);

// Every area above, as the demo brand serves it.
void registerDefaultRoutes(BrandServer &server);

} // namespace pt::brandserver
