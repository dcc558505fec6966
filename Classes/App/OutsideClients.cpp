/*
 * Records whether three process-wide clients were started; each one is a function-local static
 * built on first use. start() marks a client started only for a non-empty key. The analytics
 * client first stores its flush threshold under its own mutex. resetAll() returns all three to not
 * started and clears the threshold.
 */
#include "App/OutsideClients.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcOutside, "pt.app.outside")

void OutsideClient::start(const QString &key)
{
    // An empty key leaves the started state as it was; resetAll's setup({}) relies on this.
    if (key.isEmpty())
        return;
    std::lock_guard lock(m_mutex);
    m_started = true;
    qCInfo(lcOutside) << m_name << "client started";
}

bool OutsideClient::isStarted() const
{
    std::lock_guard lock(m_mutex);
    return m_started;
}

void OutsideClient::reset()
{
    std::lock_guard lock(m_mutex);
    m_started = false;
}

void AnalyticsClient::setup(const AnalyticsConfiguration &configuration)
{
    {
        std::lock_guard lock(m_configMutex);
        // The threshold is stored even for an empty key, so setup({}) clears it to none.
        m_flushAt = configuration.flushAt;
    }
    start(configuration.writeKey);
}

std::optional<quint64> AnalyticsClient::flushAt() const
{
    std::lock_guard lock(m_configMutex);
    return m_flushAt;
}

namespace OutsideClients {

OutsideClient &crashReporter()
{
    static OutsideClient client(QStringLiteral("crash reporter"));
    return client;
}

AnalyticsClient &analytics()
{
    static AnalyticsClient client;
    return client;
}

OutsideClient &betaDistribution()
{
    static OutsideClient client(QStringLiteral("beta distribution"));
    return client;
}

void resetAll()
{
    crashReporter().reset();
    analytics().reset();
    analytics().setup({}); // clears the threshold without starting
    betaDistribution().reset();
}

} // namespace OutsideClients
