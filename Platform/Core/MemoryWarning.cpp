#include "Platform/Core/MemoryWarning.h"

#include "Platform/Core/NotificationCenter.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace pt {

void MemoryWarning::post()
{
    NotificationCenter::defaultCenter().post(notificationName);
}

namespace {
// guards g_clients; caches register from any thread, purges come from any thread. Held while
// purging so that a cache cannot finish its destructor in the middle of its own purge.
std::mutex g_clientsMutex;
std::vector<MemoryPressure::Client *> g_clients;
} // namespace

void MemoryPressure::registerClient(Client *client)
{
    std::lock_guard lock(g_clientsMutex);
    g_clients.push_back(client);
}

void MemoryPressure::unregisterClient(Client *client)
{
    std::lock_guard lock(g_clientsMutex);
    g_clients.erase(std::remove(g_clients.begin(), g_clients.end(), client), g_clients.end());
}

void MemoryPressure::purgeAll()
{
    std::lock_guard lock(g_clientsMutex);
    for (Client *client : g_clients)
        client->purge();
}

} // namespace pt
