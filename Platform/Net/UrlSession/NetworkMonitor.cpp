#include "Platform/Net/UrlSession/NetworkMonitor.h"

#include <QCoreApplication>
#include <QNetworkInformation>
#include <QThread>

namespace pt {

namespace {

std::atomic<NetworkMonitor *> g_override{nullptr}; // set by tests, read by any thread

} // namespace

void NetworkMonitor::update(Medium medium)
{
    if (m_medium.exchange(medium) != medium)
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
    m_hasBackend = QNetworkInformation::loadDefaultBackend() && QNetworkInformation::instance();
    if (!m_hasBackend)
        return;
    auto *info = QNetworkInformation::instance();
    connect(info, &QNetworkInformation::reachabilityChanged, this, &SystemNetworkMonitor::evaluate);
    connect(info, &QNetworkInformation::transportMediumChanged, this,
            &SystemNetworkMonitor::evaluate);
    connect(info, &QNetworkInformation::isMeteredChanged, this, &SystemNetworkMonitor::evaluate);
    evaluate();
}

void SystemNetworkMonitor::evaluate()
{
    const auto *info = QNetworkInformation::instance();
    if (!info)
        return;
    if (info->reachability() == QNetworkInformation::Reachability::Disconnected) {
        update(Medium::None);
        return;
    }
    const bool cellular =
        info->transportMedium() == QNetworkInformation::TransportMedium::Cellular ||
        (info->supports(QNetworkInformation::Feature::Metered) && info->isMetered());
    update(cellular ? Medium::Cellular : Medium::Wifi);
}

FakeNetworkMonitor::FakeNetworkMonitor(Medium medium, QObject *parent) : NetworkMonitor(parent)
{
    update(medium);
}

} // namespace pt
