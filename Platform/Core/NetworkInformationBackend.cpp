/*
 * Queues main-thread callers until the QNetworkInformation backend has been loaded through the
 * network module, then calls each one whose context still exists. held blocks loading until
 * release(). loadQueued keeps at most one loadNow pending. Each run of loadNow empties the waiting
 * list, and watch() builds on whenLoaded().
 */
#include "Platform/Core/NetworkInformationBackend.h"

#include "Platform/Core/NetworkAccess.h"

#include <QCoreApplication>
#include <QPointer>

#include <utility>
#include <vector>

namespace pt {

namespace {

struct Waiter
{
    QPointer<QObject> context;
    NetworkInformationBackend::Ready ready;
};

// Touched only on the main thread.
struct State
{
    bool held = false;
    bool loadQueued = false;
    bool loaded = false;
    QNetworkInformation *backend = nullptr;
    std::vector<Waiter> waiting;
};

State &state()
{
    static State shared;
    return shared;
}

void loadNow()
{
    State &s = state();
    s.loadQueued = false;
    // A load queued before hold() returns here, and its waiters stay queued for release().
    if (s.held && !s.loaded)
        return;
    if (!s.loaded) {
        const NetworkModule *module = networkModule();
        s.backend = module ? module->loadNetworkInformation() : nullptr;
        // loaded is set even when no backend came, so a failed load is never retried and later
        // callers get nullptr.
        s.loaded = true;
    }
    // Taken first: a callback may ask again.
    const std::vector<Waiter> waiting = std::exchange(s.waiting, {});
    for (const Waiter &waiter : waiting) {
        // The QPointer becomes null once its context is destroyed, so that callback is dropped.
        if (waiter.context)
            waiter.ready(s.backend);
    }
}

void scheduleLoad()
{
    State &s = state();
    // Once the backend is loaded, holding no longer delays anything: new waiters are still
    // answered from the event loop.
    if (s.loadQueued || s.waiting.empty() || (s.held && !s.loaded))
        return;
    s.loadQueued = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), &loadNow, Qt::QueuedConnection);
}

} // namespace

void NetworkInformationBackend::whenLoaded(QObject *context, Ready ready)
{
    state().waiting.push_back({context, std::move(ready)});
    scheduleLoad();
}

void NetworkInformationBackend::watch(QObject *context, Ready changed)
{
    // The module's watch is registered before the first call to `changed`, so a change that comes
    // after that call is not missed.
    whenLoaded(context, [context, changed = std::move(changed)](QNetworkInformation *backend) {
        // A backend comes from the network module, which is therefore open.
        if (const NetworkModule *module = backend ? networkModule() : nullptr)
            module->watchNetworkInformation(backend, context,
                                            [changed, backend] { changed(backend); });
        changed(backend);
    });
}

void NetworkInformationBackend::hold()
{
    state().held = true;
}

void NetworkInformationBackend::release()
{
    state().held = false;
    scheduleLoad();
}

} // namespace pt
