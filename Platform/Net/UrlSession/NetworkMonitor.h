#pragma once

#include <QObject>
#include <atomic>

namespace pt {

// Which kind of network the machine is on, as far as downloads care: a session that may not
// use cellular data does not transfer while the medium is Cellular. Any thread may read the
// medium; mediumChanged is emitted on the monitor's thread (the main thread).
class NetworkMonitor : public QObject
{
    Q_OBJECT
public:
    enum class Medium { None, Wifi, Cellular };
    Q_ENUM(Medium)

    using QObject::QObject;

    Medium medium() const { return m_medium.load(); }

    // The monitor sessions use unless their configuration names one: the system monitor, or
    // the one a test installed. setCurrent(nullptr) goes back to the system monitor.
    static NetworkMonitor &current();
    static void setCurrent(NetworkMonitor *monitor);

Q_SIGNALS:
    void mediumChanged(pt::NetworkMonitor::Medium medium);

protected:
    void update(Medium medium);

private:
    std::atomic<Medium> m_medium{Medium::Wifi}; // written on the monitor's thread, read anywhere
};

// QNetworkInformation's transport medium and metered state: a cellular or metered link counts
// as cellular, a disconnected one as none. Without a backend it reports wifi, so a desktop
// without network information never holds back wifi-only downloads.
class SystemNetworkMonitor : public NetworkMonitor
{
    Q_OBJECT
public:
    explicit SystemNetworkMonitor(QObject *parent = nullptr);
    bool hasBackend() const { return m_hasBackend; }

private:
    void evaluate();
    bool m_hasBackend = false;
};

// A monitor whose medium a test sets.
class FakeNetworkMonitor : public NetworkMonitor
{
    Q_OBJECT
public:
    explicit FakeNetworkMonitor(Medium medium = Medium::Wifi, QObject *parent = nullptr);
    void setMedium(Medium medium) { update(medium); }
};

} // namespace pt
