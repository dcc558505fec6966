#include "Platform/Core/NetworkAccess.h"

#include "Platform/Core/Dispatch.h"
#include "Platform/Core/Logging.h"
#include "Platform/Core/Modules.h"

#include <condition_variable>
#include <mutex>

namespace pt {

namespace {

enum class Gate { Open, Held, Refused };

struct Loading
{
    std::mutex mutex;
    std::condition_variable changed;
    Gate gate = Gate::Open;
};

Loading &loading()
{
    static Loading shared;
    return shared;
}

void setGate(Gate gate)
{
    Loading &l = loading();
    {
        const std::lock_guard lock(l.mutex);
        // Nothing opens again once the application ends.
        if (l.gate != Gate::Refused)
            l.gate = gate;
    }
    l.changed.notify_all();
}

// Whether the module may be opened now: waits while it is held back, except on the main
// thread, which would wait for itself.
bool mayOpen()
{
    Loading &l = loading();
    std::unique_lock lock(l.mutex);
    if (!Dispatch::isMainThread())
        l.changed.wait(lock, [&l] { return l.gate != Gate::Held; });
    return l.gate != Gate::Refused;
}

} // namespace

NetworkAccess::~NetworkAccess() = default;

void holdNetworkModule()
{
    setGate(Gate::Held);
}

void releaseNetworkModule()
{
    setGate(Gate::Open);
}

void refuseNetworkModule()
{
    setGate(Gate::Refused);
}

const NetworkModule *networkModule()
{
    bool refused = false;
    const auto *module = Modules::versionedTable<NetworkModule>(
        kNetworkModule, kNetworkModuleSymbol, kNetworkModuleVersion, [&refused] {
            refused = !mayOpen();
            return !refused;
        });
    if (refused)
        qCInfo(lcCore) << "The network is not opened any more: the application is ending";
    else if (!module)
        qCCritical(lcCore) << "No network: every request fails";
    return module;
}

} // namespace pt
