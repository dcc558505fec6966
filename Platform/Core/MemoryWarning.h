#pragma once

#include <QString>

namespace pt {

// The memory warning of the platform: a notice on the default centre that services observe to
// drop what they can rebuild. The application's MemoryPressureMonitor raises it; tests post it
// through post().
namespace MemoryWarning {

// The notice's name; posted with no object and no user info.
inline const QString notificationName = QStringLiteral("pt.MemoryWarningNotification");

// Posts the memory warning synchronously on the calling thread.
void post();

} // namespace MemoryWarning

// Memory pressure, as opposed to the warning: every live memory cache gives up its entries by
// itself, whether or not anyone observes the warning.
namespace MemoryPressure {

class Client
{
public:
    virtual ~Client() = default;
    virtual void purge() = 0;
};

void registerClient(Client *client);
void unregisterClient(Client *client);
// Asks every registered cache to give up its entries (test hook and pressure source).
void purgeAll();

} // namespace MemoryPressure

} // namespace pt
