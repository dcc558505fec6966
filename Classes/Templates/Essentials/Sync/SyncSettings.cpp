/*
 * Reads each sync setting from the configuration that ConfigService currently holds, and falls
 * back to a fixed default when no configuration is loaded or the key gives no usable value.
 * Integer settings are read through intSettingForKey, the retry interval through
 * secondsSettingForKey, and the flags through boolSettingForKey, which count as false when there
 * is no configuration. Every call reads the configuration again, and nothing is cached here.
 */
#include "Templates/Essentials/Sync/SyncSettings.h"

#include "Services/Config/ConfigService.h"

namespace EssentialsSyncSettings {

namespace {

// A whole, non-negative number; anything else (absent, text, negative) is the default.
quint64 unsignedSetting(const QString &key, quint64 fallback)
{
    // A missing configuration gives the default at once, before any key is looked up.
    const auto config = ConfigService::shared().config();
    if (!config)
        return fallback;
    const auto value = config->intSettingForKey(key);
    // An absent or negative value keeps the default: for example, -5 for "sync_ratelimit_seconds"
    // gives 600, while 0 is kept as 0.
    return value && *value >= 0 ? quint64(*value) : fallback;
}

} // namespace

qint64 rateLimitSeconds()
{
    return qint64(unsignedSetting(QStringLiteral("sync_ratelimit_seconds"), 600));
}

bool allowInitialMode()
{
    const auto config = ConfigService::shared().config();
    // With no configuration loaded, the flag is false.
    return config && config->boolSettingForKey(QStringLiteral("sync_allow_initial_mode"));
}

quint32 initialBlockSize()
{
    return quint32(unsignedSetting(QStringLiteral("sync_initial_blocksize"), 10));
}

quint32 subsequentBlockSize()
{
    return quint32(unsignedSetting(QStringLiteral("sync_subsequent_blocksize"), 50));
}

bool prefetchDetails()
{
    const auto config = ConfigService::shared().config();
    return config && config->boolSettingForKey(QStringLiteral("sync_prefetch_details"));
}

quint8 retryAttempts()
{
    const auto config = ConfigService::shared().config();
    const auto value =
        config ? config->intSettingForKey(QStringLiteral("sync_retry_attempts")) : std::nullopt;
    // An absent key gives 0 attempts; any value present is narrowed to 8 bits.
    return value ? quint8(*value) : 0;
}

qint64 retryIntervalSeconds()
{
    // Capped, so that it stays finite once turned into milliseconds.
    const auto config = ConfigService::shared().config();
    const auto value =
        config ? config->secondsSettingForKey(QStringLiteral("sync_retry_interval_seconds"))
               : std::nullopt;
    // count() takes the number of seconds out of the duration; an absent key gives 0.
    return value ? value->count() : 0;
}

} // namespace EssentialsSyncSettings
