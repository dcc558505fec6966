#pragma once

#include <QObject>

#include <functional>

class QNetworkInformation;

namespace pt {

// QNetworkInformation's platform backend, shared by the reachability watchers and the
// downloads' network monitor and loaded once, on the main thread. Loading it costs several
// milliseconds, a few threads and about 2 MB (NetworkManager's backend opens the system bus),
// so the application holds it back until its first screen is shown.
class NetworkInformationBackend
{
public:
    using Ready = std::function<void(QNetworkInformation *backend)>;

    // Main thread. Calls `ready` from the event loop on the main thread with the backend, or
    // with nullptr when none loads: after loading it, which waits while loading is held back.
    // Nothing is called once `context` is gone.
    static void whenLoaded(QObject *context, Ready ready);
    // whenLoaded(), and then `changed` again on every change of the backend's reachability,
    // transport medium or metered state, while `context` lives.
    static void watch(QObject *context, Ready changed);

    // Main thread. hold() keeps the backend from loading until release(), which loads it from
    // the event loop when anything waits for it.
    static void hold();
    static void release();
};

} // namespace pt
