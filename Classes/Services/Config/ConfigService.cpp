#include "Services/Config/ConfigService.h"

#include "Platform/Core/Bundle.h"

namespace {

const QString kReleaseBuildType = QStringLiteral("release");
const QString kAnyBuildType = QStringLiteral("any");

// Overlays only ever merge into a section the base has: an absent section stays absent.
void mergeSection(std::optional<QVariantMap> &section, const std::optional<QVariantMap> &overlay)
{
    if (!section || !overlay)
        return;
    ConfigService::mergeIntoDictionary(*overlay, *section);
}

void mergeBrandSection(std::optional<QVariantMap> &section, const QVariantMap &brandSection,
                       const QString &buildType)
{
    if (!section)
        return;
    // A brand entry that is not an object contributes nothing.
    ConfigService::mergeIntoDictionary(brandSection.value(kAnyBuildType).toMap(), *section);
    if (!buildType.isEmpty())
        ConfigService::mergeIntoDictionary(brandSection.value(buildType).toMap(), *section);
}

const QString kJsonType = QStringLiteral("json");

QString fileName(const QString &name)
{
    return name + QLatin1Char('.') + kJsonType;
}

// The file's object; a file that is there but cannot be used is named in the log, and so is a
// missing one the application cannot do without.
std::optional<QJsonObject> readJsonObject(const QString &name, bool required)
{
    auto json = pt::Bundle::main().jsonObjectForResource(name, kJsonType);
    if (json)
        return std::move(json).value();
    if (required || json.error().code != pt::Bundle::Missing)
        pt::Bundle::logUnreadable(fileName(name), json.error().message);
    return std::nullopt;
}

template <typename M> std::optional<M> mapFile(const QString &name, const QJsonObject &json)
{
    auto mapped = pt::JsonMapper::fromJson<M>(json);
    if (!mapped) {
        // The mapping error names the key whose value did not fit.
        pt::Bundle::logUnreadable(fileName(name), mapped.error().message);
        return std::nullopt;
    }
    return std::move(mapped).value();
}

} // namespace

ConfigService &ConfigService::shared()
{
    static ConfigService service;
    return service;
}

QString ConfigService::buildType()
{
    return pt::Bundle::main().infoString(QStringLiteral("PT_BUILD_TYPE"));
}

void ConfigService::loadConfig()
{
    const QString type = buildType();
    std::optional<Config> overlay;
    if (!type.isEmpty())
        overlay = loadConfigForFilename(QStringLiteral("config_%1").arg(type));
    std::optional<Config> base = loadConfigForFilename(QStringLiteral("config"));
    {
        std::lock_guard lock(m_mutex);
        m_config = std::move(base);
    }
    if (!config())
        return;
    if (overlay)
        applyConfig(*overlay);
    loadEndpoints();
}

std::optional<Config> ConfigService::loadConfigForFilename(const QString &name) const
{
    // The overlay of a build type is optional; the base is not.
    const auto json = readJsonObject(name, name == QLatin1String("config"));
    if (!json)
        return std::nullopt;
    return mapFile<Config>(name, *json);
}

void ConfigService::loadEndpoints()
{
    const QString name = QStringLiteral("endpoints");
    const auto json = readJsonObject(name, true);
    if (!json)
        return;
    auto table = mapFile<Endpoints>(name, *json);
    if (!table)
        return;
    std::lock_guard lock(m_mutex);
    if (!m_config)
        return;
    m_config->endpoints = std::move(*table);
    const QString named = m_config->endpoint;
    if (!named.isNull() && m_config->endpoints.endpoints.contains(named))
        return;
    // Without a usable name every request would fail as an invalid address.
    const bool none = m_config->endpoints.endpoints.isEmpty();
    // Members left out were each named already: one line per problem.
    if (none && !json->value(QStringLiteral("endpoints")).toObject().isEmpty())
        return;
    const QString instead =
        none ? QStringLiteral("; %1 holds none to use instead").arg(fileName(name))
             : QStringLiteral("; using \"%1\" of %2")
                   .arg(m_config->currentEndpointName(), fileName(name));
    if (named.isNull())
        pt::Bundle::logProblem(fileName(QStringLiteral("config")),
                               QStringLiteral("names no \"endpoint\"") + instead);
    else
        pt::Bundle::logProblem(fileName(name),
                               QStringLiteral("has no endpoint \"%1\" (the configured "
                                              "\"endpoint\")")
                                       .arg(named) +
                                   instead);
}

void ConfigService::applyConfig(const Config &overlay)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_config)
            return;
        m_config->development = overlay.development;
    }
    mergeFeaturesOfConfig(overlay);
    mergeKeysOfConfig(overlay);
    mergeSettingsOfConfig(overlay);
    mergeEndpointOfConfig(overlay);
}

void ConfigService::mergeFeaturesOfConfig(const Config &overlay)
{
    std::lock_guard lock(m_mutex);
    if (m_config)
        mergeSection(m_config->features, overlay.features);
}

void ConfigService::mergeKeysOfConfig(const Config &overlay)
{
    std::lock_guard lock(m_mutex);
    if (m_config)
        mergeSection(m_config->keys, overlay.keys);
}

void ConfigService::mergeSettingsOfConfig(const Config &overlay)
{
    std::lock_guard lock(m_mutex);
    if (m_config)
        mergeSection(m_config->settings, overlay.settings);
}

void ConfigService::mergeEndpointOfConfig(const Config &overlay)
{
    std::lock_guard lock(m_mutex);
    if (m_config)
        m_config->endpoint = overlay.endpoint;
}

void ConfigService::applyBrand(const BrandConfigLayer &brand)
{
    const QString type = buildType();
    mergeFeaturesOfBrandBuild(brand, type);
    mergeKeysOfBrandBuild(brand, type);
    std::lock_guard lock(m_mutex);
    m_mobileCustomerId = brand.mobileCustomerId;
}

void ConfigService::mergeFeaturesOfBrandBuild(const BrandConfigLayer &brand,
                                              const QString &buildType)
{
    std::lock_guard lock(m_mutex);
    if (m_config)
        mergeBrandSection(m_config->features, brand.features, buildType);
}

void ConfigService::mergeKeysOfBrandBuild(const BrandConfigLayer &brand, const QString &buildType)
{
    std::lock_guard lock(m_mutex);
    if (m_config)
        mergeBrandSection(m_config->keys, brand.keys, buildType);
}

void ConfigService::mergeIntoDictionary(const QVariantMap &source, QVariantMap &target)
{
    for (auto it = source.begin(); it != source.end(); ++it)
        target.insert(it.key(), it.value());
}

QString ConfigService::customURLScheme() const
{
    const QString type = buildType();
    const QString id = mobileCustomerId();
    if (type == kReleaseBuildType || type.isEmpty())
        return id;
    return id + QLatin1Char('-') + type;
}

std::optional<Config> ConfigService::config() const
{
    std::lock_guard lock(m_mutex);
    return m_config;
}

QString ConfigService::mobileCustomerId() const
{
    std::lock_guard lock(m_mutex);
    return m_mobileCustomerId;
}

void ConfigService::reset()
{
    std::lock_guard lock(m_mutex);
    m_config.reset();
    m_mobileCustomerId.clear();
}
