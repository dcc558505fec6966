#pragma once

#include <QObject>
#include <atomic>
#include <optional>

class QNetworkInformation;

namespace pt {

// Which kind of network the machine is on, as far as downloads care: a session that may not
// use cellular data does not transfer while the medium is Cellular, and no session starts or
// fails a transfer before the medium is known. Any thread may read the medium; mediumChanged
// is emitted on the monitor's thread (the main thread), also when the medium becomes known.
class NetworkMonitor : public QObject
{
    Q_OBJECT
public:
    enum class Medium { None, Wifi, Cellular };
    Q_ENUM(Medium)

    using QObject::QObject;

    Medium medium() const { return m_medium.load(); }
    bool isKnown() const { return m_known.load(); }

    // The monitor sessions use unless their configuration names one: the system monitor, or
    // the one a test installed. setCurrent(nullptr) goes back to the system monitor.
    static NetworkMonitor &current();
    static void setCurrent(NetworkMonitor *monitor);

Q_SIGNALS:
    void mediumChanged(pt::NetworkMonitor::Medium medium);

protected:
    void update(Medium medium);

private:
    // Written on the monitor's thread, read anywhere; the medium before the flag.
    std::atomic<Medium> m_medium{Medium::Wifi};
    std::atomic_bool m_known{false};
};

// QNetworkInformation's transport medium and metered state: a cellular or metered link counts
// as cellular, a disconnected one as none. Without a backend it reports wifi, so a desktop
// without network information never holds back wifi-only downloads. The medium is known once
// the shared backend has loaded (NetworkInformationBackend).
class SystemNetworkMonitor : public NetworkMonitor
{
    Q_OBJECT
public:
    explicit SystemNetworkMonitor(QObject *parent = nullptr);

private:
    void evaluate();
    QNetworkInformation *m_backend = nullptr; // lives as long as the application
};

// A monitor whose medium a test sets; constructed without one, it is not known yet.
class FakeNetworkMonitor : public NetworkMonitor
{
    Q_OBJECT
public:
    explicit FakeNetworkMonitor(std::optional<Medium> medium = Medium::Wifi,
                                QObject *parent = nullptr);
    void setMedium(Medium medium) { update(medium); }
};

} // namespace pt
