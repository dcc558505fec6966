#pragma once

#include <QString>

#include <mutex>
#include <optional>

// Stand-ins for the crash reporter, the analytics client and the beta-distribution client.
// They are started with their key and send nothing anywhere; they only remember that they
// were started, so start-up can be checked. Keys are never logged.
class OutsideClient
{
public:
    explicit OutsideClient(QString name) : m_name(std::move(name)) {}

    void start(const QString &key);
    bool isStarted() const;
    const QString &name() const { return m_name; }
    // Test hook.
    void reset();

private:
    const QString m_name;
    mutable std::mutex m_mutex; // guards m_started; main thread at start-up, tests
    bool m_started = false;
};

struct AnalyticsConfiguration
{
    QString writeKey;
    std::optional<quint64> flushAt; // the client's own threshold unless set
};

class AnalyticsClient : public OutsideClient
{
public:
    AnalyticsClient() : OutsideClient(QStringLiteral("analytics")) {}
    void setup(const AnalyticsConfiguration &configuration);
    std::optional<quint64> flushAt() const;
    static constexpr quint64 DefaultFlushAt = 20;

private:
    mutable std::mutex m_configMutex; // guards m_flushAt
    std::optional<quint64> m_flushAt;
};

namespace OutsideClients {
OutsideClient &crashReporter();
AnalyticsClient &analytics();
OutsideClient &betaDistribution();
void resetAll();
} // namespace OutsideClients
