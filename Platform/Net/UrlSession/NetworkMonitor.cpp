#include "Platform/Net/UrlSession/NetworkMonitor.h"

#include "Platform/Core/NetworkInformationBackend.h"

#include <QCoreApplication>
#include <QNetworkInformation>
#include <QThread>

namespace pt {

namespace {

std::atomic<NetworkMonitor *> g_override{nullptr}; // set by tests, read by any thread

} // namespace

void NetworkMonitor::update(Medium medium)
{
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
    const QNetworkInformation *info = m_backend;
    if (!info) {
        update(Medium::Wifi);
        return;
    }
    if (info->reachability() == QNetworkInformation::Reachability::Disconnected) {
        update(Medium::None);
        return;
    }
    const bool cellular =
        info->transportMedium() == QNetworkInformation::TransportMedium::Cellular ||
        (info->supports(QNetworkInformation::Feature::Metered) && info->isMetered());
    update(cellular ? Medium::Cellular : Medium::Wifi);
}

FakeNetworkMonitor::FakeNetworkMonitor(std::optional<Medium> medium, QObject *parent)
    : NetworkMonitor(parent)
{
    if (medium)
        update(*medium);
}

} // namespace pt
