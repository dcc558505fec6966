/*
 * Builds the memory monitor's limits from two configuration settings through a callback that the
 * monitor calls again at each check. The monitor is parented to the application object, so it
 * lives until that object is destroyed.
 */
#include "App/AppMemoryPressure.h"

#include "Platform/Core/MemoryPressureMonitor.h"
#include "Services/Config/ConfigService.h"

#include <QCoreApplication>

namespace AppMemoryPressure {

namespace {

qint64 setting(const QString &key, qint64 fallback)
{
    const auto config = ConfigService::shared().config();
    const std::optional<qint64> value = config ? config->intSettingForKey(key) : std::nullopt;
    // A missing or negative value falls back to the default, but 0 passes through: -1 gives 512,
    // while 0 stays 0.
    return value && *value >= 0 ? *value : fallback;
}

} // namespace

void start()
{
    pt::MemoryPressureMonitor::Options options;
    // Read at every check: the configuration loads after the services register.
    options.limits = [] {
        // Resident megabytes become bytes here: the default 512 gives 536,870,912.
        return pt::MemoryPressureMonitor::Limits{
            setting(QStringLiteral("memory_warning_resident_megabytes"),
                    kDefaultResidentMegabytes) *
                1024 * 1024,
            double(setting(QStringLiteral("memory_warning_pressure_percent"),
                           kDefaultPressurePercent))};
    };
    auto *monitor = new pt::MemoryPressureMonitor(std::move(options), QCoreApplication::instance());
    monitor->start();
}

} // namespace AppMemoryPressure
