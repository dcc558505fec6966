/*
 * Wraps QNetworkInformation and QNetworkInterface for the network module. load picks a backend,
 * read turns its state into the platform's reading, and watch forwards its change signals.
 * anyInterfaceConnected inspects the interfaces directly. read and watch take the backend that
 * load returned, so load must come first, and its nullptr must not be passed on.
 */
#include "Platform/Net/Module/QtNetworkInformation.h"

#include <QNetworkInformation>
#include <QNetworkInterface>

#include <algorithm>

namespace pt::QtNetworkInformation {

QNetworkInformation *load()
{
    // The platform's default backend is tried first, then any backend that supports Reachability;
    // when both fail, the answer is nullptr.
    const bool loaded =
        QNetworkInformation::loadDefaultBackend()
        || QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    return loaded ? QNetworkInformation::instance() : nullptr;
}

NetworkInformationReading read(const QNetworkInformation *backend)
{
    using Reach = NetworkInformationReading::Reach;
    NetworkInformationReading reading;
    // Every Qt value has a case; the reading's default stays only if Qt returns something outside
    // them.
    switch (backend->reachability()) {
    case QNetworkInformation::Reachability::Unknown:
        reading.reachability = Reach::Unknown;
        break;
    case QNetworkInformation::Reachability::Disconnected:
        reading.reachability = Reach::Disconnected;
        break;
    case QNetworkInformation::Reachability::Local:
        reading.reachability = Reach::Local;
        break;
    case QNetworkInformation::Reachability::Site:
        reading.reachability = Reach::Site;
        break;
    case QNetworkInformation::Reachability::Online:
        reading.reachability = Reach::Online;
        break;
    }
    reading.cellular =
        backend->transportMedium() == QNetworkInformation::TransportMedium::Cellular;
    // A backend that cannot tell whether the network is metered reports it as not metered.
    reading.metered =
        backend->supports(QNetworkInformation::Feature::Metered) && backend->isMetered();
    return reading;
}

void watch(QNetworkInformation *backend, QObject *context, std::function<void()> changed)
{
    // The connections end when context is destroyed. changed gets no arguments, so listeners call
    // read again.
    QObject::connect(backend, &QNetworkInformation::reachabilityChanged, context, changed);
    QObject::connect(backend, &QNetworkInformation::transportMediumChanged, context, changed);
    QObject::connect(backend, &QNetworkInformation::isMeteredChanged, context, changed);
}

bool anyInterfaceConnected()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    // A machine with only a loopback interface gives false; any interface that is up, running and
    // has at least one address gives true.
    return std::any_of(interfaces.begin(), interfaces.end(), [](const QNetworkInterface &i) {
        const auto flags = i.flags();
        return flags.testFlag(QNetworkInterface::IsUp)
               && flags.testFlag(QNetworkInterface::IsRunning)
               && !flags.testFlag(QNetworkInterface::IsLoopBack) && !i.addressEntries().isEmpty();
    });
}

} // namespace pt::QtNetworkInformation
