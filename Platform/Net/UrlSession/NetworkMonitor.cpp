/*
 * Holds the medium in atomics and signals listeners when it changes. The system monitor recomputes
 * the medium each time the backend watch calls back, and current() returns a test's monitor in
 * place of the system one, which is built once on the main thread.
 */
#include "Platform/Net/UrlSession/NetworkMonitor.h"

#include "Platform/Core/NetworkAccess.h"
#include "Platform/Core/NetworkInformationBackend.h"

#include <QCoreApplication>
#include <QThread>

namespace pt {

namespace {

std::atomic<NetworkMonitor *> g_override{nullptr}; // set by tests, read by any thread

} // namespace

void NetworkMonitor::update(Medium medium)
{
    // The medium is stored before the known flag, so a reader that sees the flag also sees the
    // medium. The signal fires on a real change and also on the first update, even when that
    // update repeats the default Wifi.
    const bool changed = m_medium.exchange(medium) != medium;
    const bool wasKnown = m_known.exchange(true);
    if (changed || !wasKnown)
        Q_EMIT mediumChanged(medium);
}

NetworkMonitor &NetworkMonitor::current()
{
    if (NetworkMonitor *monitor = g_override.load())
        return *monitor;
    // Built once, on the main thread, so that the backend's signals arrive there.
    static SystemNetworkMonitor *system = [] {
        SystemNetworkMonitor *created = nullptr;
        auto build = [&created] { created = new SystemNetworkMonitor(qApp); };
        // Without an application the monitor is built with no parent; from another thread the call
        // blocks until the main thread has built it.
        if (!qApp || QThread::currentThread() == qApp->thread())
            build();
        else
            QMetaObject::invokeMethod(qApp, build, Qt::BlockingQueuedConnection);
        return created;
    }();
    return *system;
}

void NetworkMonitor::setCurrent(NetworkMonitor *monitor)
{
    g_override.store(monitor);
}

SystemNetworkMonitor::SystemNetworkMonitor(QObject *parent) : NetworkMonitor(parent)
{
    NetworkInformationBackend::watch(this, [this](QNetworkInformation *backend) {
        m_backend = backend;
        evaluate();
    });
}

void SystemNetworkMonitor::evaluate()
{
    // A backend comes from the network module, which is therefore open.
    const NetworkModule *module = m_backend ? networkModule() : nullptr;
    if (!module) {
        update(Medium::Wifi);
        return;
    }
    const NetworkInformationReading info = module->readNetworkInformation(m_backend);
    if (info.reachability == NetworkInformationReading::Reach::Disconnected) {
        update(Medium::None);
        return;
    }
    update(info.cellular || info.metered ? Medium::Cellular : Medium::Wifi);
}

FakeNetworkMonitor::FakeNetworkMonitor(std::optional<Medium> medium, QObject *parent)
    : NetworkMonitor(parent)
{
    // Without a medium, no update runs, so the monitor stays unknown until setMedium.
    if (medium)
        update(*medium);
}

} // namespace pt
