// The bundle's configuration and endpoint files as the configuration service maps them, and
// every reading of an entry the application makes; both survive a round trip through JSON.

#include "FuzzSupport.h"
#include "Services/Config/Config.h"

#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto json = fuzz::jsonObject(data, size);
    if (!json)
        return 0;
    auto config = pt::JsonMapper::fromJson<Config>(*json);
    if (auto endpoints = pt::JsonMapper::fromJson<Endpoints>(*json))
        fuzz::checkRoundTrip(endpoints.value());
    if (!config)
        return 0;
    const QVariantMap settings = config.value().settings.value_or(QVariantMap());
    for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
        config.value().boolSettingForKey(it.key());
        config.value().intSettingForKey(it.key());
        if (const auto seconds = config.value().secondsSettingForKey(it.key())) {
            PT_FUZZ_CHECK(*seconds >= std::chrono::seconds(0));
            PT_FUZZ_CHECK(*seconds <= Config::kMaximumSettingSeconds);
            // The readers turn it into milliseconds.
            std::chrono::milliseconds(*seconds).count();
        }
    }
    const QVariantMap features = config.value().features.value_or(QVariantMap());
    for (auto it = features.cbegin(); it != features.cend(); ++it)
        config.value().boolFeatureForKey(it.key());
    config.value().currentEndpoint();
    fuzz::checkRoundTrip(config.value());
    return 0;
}
