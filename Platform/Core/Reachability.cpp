#include "Platform/Core/Reachability.h"

#include "Platform/Core/Dispatch.h"
#include "Platform/Core/NetworkAccess.h"
#include "Platform/Core/NetworkInformationBackend.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace pt {

namespace {

constexpr int kProbeIntervalMs = 5000;

std::mutex g_overrideMutex; // guards g_override; set by tests from any thread
std::optional<Reachability::Status> g_override;

// Live watchers, touched only on the main thread (watchers are made and destroyed there).
std::vector<Reachability *> &liveWatchers()
{
    static std::vector<Reachability *> watchers;
    return watchers;
}

QString hostWithoutPort(const QString &host)
{
    if (host.isEmpty())
        return {};
    const QUrl url(QStringLiteral("http://") + host);
    return url.isValid() && !url.host().isEmpty() ? url.host() : host;
}

// 127.0.0.0/8, ::1 and IPv4 loopback mapped into IPv6: read here, without the network
// module, so that watching our own machine loads nothing.
bool isLoopback(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QByteArray text = host.toLatin1();
    in_addr v4{};
    if (::inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.constData(), &v6) != 1)
        return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6))
        return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

// Without the network module nothing can be reached.
bool anyInterfaceConnected()
{
    const NetworkModule *module = networkModule();
    return module && module->anyInterfaceConnected();
}

} // namespace

Reachability::Reachability(const QString &host, QObject *parent)
    : QObject(parent), m_host(hostWithoutPort(host)), m_loopbackHost(isLoopback(m_host))
{
    liveWatchers().push_back(this);
    // The first report comes from the event loop, so that handlers added right after
    // construction receive it. Our own machine needs no network information.
    if (m_loopbackHost) {
        m_measurable = true;
        QMetaObject::invokeMethod(this, &Reachability::evaluate, Qt::QueuedConnection);
        return;
    }
    NetworkInformationBackend::watch(this, [this](QNetworkInformation *backend) {
        m_measurable = true;
        m_backend = backend;
        evaluate();
    });
}

Reachability::~Reachability()
{
    auto &watchers = liveWatchers();
    watchers.erase(std::remove(watchers.begin(), watchers.end(), this), watchers.end());
}

void Reachability::addHandler(const QString &key, Handler handler)
{
    std::lock_guard lock(m_handlersMutex);
    m_handlers.insert(key, std::move(handler));
}

void Reachability::removeHandler(const QString &key)
{
    std::lock_guard lock(m_handlersMutex);
    m_handlers.remove(key);
}

void Reachability::setStatusOverride(std::optional<Status> status)
{
    {
        std::lock_guard lock(g_overrideMutex);
        g_override = status;
    }
    Dispatch::main(&Reachability::reevaluateAll);
}

std::optional<Reachability::Status> Reachability::statusOverride()
{
    std::lock_guard lock(g_overrideMutex);
    return g_override;
}

void Reachability::reevaluateAll()
{
    // Copied: a handler may destroy a watcher.
    std::vector<QPointer<Reachability>> watchers;
    for (Reachability *watcher : liveWatchers())
        watchers.emplace_back(watcher);
    for (const auto &watcher : watchers) {
        if (watcher)
            watcher->evaluate();
    }
}

Reachability::Status Reachability::measure()
{
    if (const auto forced = statusOverride())
        return *forced;
    // Nothing is reported before the first measurement.
    if (!m_measurable)
        return status();
    if (m_loopbackHost)
        return ReachableViaWiFi;

    // A backend comes from the network module, which is therefore open.
    using Reach = NetworkInformationReading::Reach;
    const NetworkModule *module = m_backend ? networkModule() : nullptr;
    const NetworkInformationReading info =
        module ? module->readNetworkInformation(m_backend) : NetworkInformationReading{};
    if (info.reachability != Reach::Unknown) {
        if (m_probeTimer)
            m_probeTimer->stop();
        switch (info.reachability) {
        case Reach::Online:
        case Reach::Site:
            return info.cellular ? ReachableViaCellular : ReachableViaWiFi;
        default:
            return NotReachable;
        }
    }

    // No usable backend: poll the interfaces, which costs one system call per tick.
    if (!m_probeTimer) {
        m_probeTimer = new QTimer(this);
        m_probeTimer->setInterval(kProbeIntervalMs);
        connect(m_probeTimer, &QTimer::timeout, this, &Reachability::evaluate);
    }
    if (!m_probeTimer->isActive())
        m_probeTimer->start();
    return anyInterfaceConnected() ? ReachableViaWiFi : NotReachable;
}

void Reachability::evaluate()
{
    const Status now = measure();
    if (m_status.exchange(now) == now)
        return;
    std::vector<Handler> handlers;
    {
        std::lock_guard lock(m_handlersMutex);
        for (const auto &handler : std::as_const(m_handlers))
            handlers.push_back(handler);
    }
    for (const auto &handler : handlers)
        handler(now);
    Q_EMIT statusChanged(now);
}

} // namespace pt
