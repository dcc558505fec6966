/*
 * Builds the shared Config in layers: the base "config" file, then the overlay for the build type,
 * then the endpoint table, and later the brand's features and keys. loadConfig must run first;
 * without a loaded base, applyConfig, loadEndpoints and the brand merges leave the config absent.
 * All state sits behind m_mutex: the config, the customer id, the file credited with naming the
 * endpoint, and the base's endpoint. Each merge step takes the lock on its own, so a full load is
 * not one atomic update. Unreadable files are logged through Bundle and contribute nothing.
 */
#include "Services/Config/ConfigService.h"

#include "Platform/Core/Bundle.h"

namespace {

const QString kReleaseBuildType = QStringLiteral("release");
const QString kAnyBuildType = QStringLiteral("any");

// Overlays only ever merge into a section the base has: an absent section stays absent.
void mergeSection(std::optional<QVariantMap> &section, const std::optional<QVariantMap> &overlay)
{
    // The merge is shallow: an overlay entry replaces the whole value under its key, so nested
    // maps are not merged.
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
    // "any" goes in first so that entries for the current build type override it. An empty build
    // type merges only "any".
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
    // An optional file that is simply missing stays silent. A file that is present but unreadable
    // is logged even when optional.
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
    // Both files are read and mapped before the lock is taken, so the file work runs outside the
    // mutex. An overlay read while the base fails is dropped at the check below.
    const QString type = buildType();
    const QString overlayName = QStringLiteral("config_%1").arg(type);
    std::optional<Config> overlay;
    if (!type.isEmpty())
        overlay = loadConfigForFilename(overlayName);
    std::optional<Config> base = loadConfigForFilename(QStringLiteral("config"));
    {
        std::lock_guard lock(m_mutex);
        // The base is credited with naming the endpoint for now. m_baseEndpoint keeps its name for
        // the log when an overlay drops it.
        m_endpointLayer = fileName(QStringLiteral("config"));
        m_baseEndpoint = base ? base->endpoint : QString();
        // Replaces any earlier config, with nothing when the base failed to load.
        m_config = std::move(base);
    }
    // Without a base, neither the overlay nor the endpoint table is applied.
    if (!config())
        return;
    if (overlay) {
        applyConfig(*overlay);
        std::lock_guard lock(m_mutex);
        // From here the overlay file is credited with the endpoint, since applyConfig copied its
        // endpoint over the base's.
        m_endpointLayer = fileName(overlayName);
    }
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
    // The config may have been reset while the table was being read, so this is checked again
    // under the lock.
    if (!m_config)
        return;
    m_config->endpoints = std::move(*table);
    const QString named = m_config->endpoint;
    if (!named.isNull() && (m_config->endpoints.endpoints.contains(named) ||
                            // Left out as unusable, and named so when it was.
                            json->value(QStringLiteral("endpoints")).toObject().contains(named)))
        return;
    // Still under m_mutex: logMissingEndpoint takes no lock and reads m_config and the layer
    // fields directly, so it relies on the caller holding the lock.
    logMissingEndpoint(fileName(name));
}

void ConfigService::logMissingEndpoint(const QString &tableFile) const
{
    const QString named = m_config->endpoint;
    const QString base = fileName(QStringLiteral("config"));
    // loadEndpoints() on its own has only the base to go by.
    const QString layer = m_endpointLayer.isEmpty() ? base : m_endpointLayer;
    QString file;
    QString problem;
    // For example, when the overlay names no endpoint but the base names "a", the log says the
    // overlay drops the "a" that config.json names.
    if (named.isNull()) {
        file = layer;
        problem = QStringLiteral("names no \"endpoint\"");
        if (layer != base) {
            problem += m_baseEndpoint.isNull()
                           ? QStringLiteral(" (nor does \"%1\")").arg(base)
                           : QStringLiteral(" and so drops the \"%1\" that \"%2\" names")
                                 .arg(m_baseEndpoint, base);
        }
    } else {
        file = tableFile;
        problem = QStringLiteral("has no endpoint \"%1\", the one \"%2\" names").arg(named, layer);
    }
    QStringList held;
    for (const QString &endpoint : m_config->endpoints.endpoints.keys())
        held.append(QLatin1Char('"') + endpoint + QLatin1Char('"'));
    const QString holds =
        held.isEmpty()
            ? QStringLiteral("\"%1\" holds no endpoint").arg(tableFile)
            : QStringLiteral("\"%1\" holds %2").arg(tableFile, held.join(QLatin1String(", ")));
    // No other endpoint stands in: what a request carries (a password at sign-in) must only
    // reach the server the configuration names.
    pt::Bundle::logProblem(file, problem + QStringLiteral("; ") + holds +
                                     QStringLiteral("; requests have no server"));
}

void ConfigService::applyConfig(const Config &overlay)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_config)
            return;
        // Development and the endpoint are replaced outright, while the three sections merge. An
        // overlay naming no endpoint therefore sets it to null.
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
    // The customer id is stored even when no config was loaded, unlike the two merges above.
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
    // Existing keys in the target are overwritten by the source's values.
    for (auto it = source.begin(); it != source.end(); ++it)
        target.insert(it.key(), it.value());
}

QString ConfigService::customURLScheme() const
{
    const QString type = buildType();
    const QString id = mobileCustomerId();
    // For example id "abc" with build type "beta" gives "abc-beta"; "release" or an empty type
    // gives just "abc".
    if (type == kReleaseBuildType || type.isEmpty())
        return id;
    return id + QLatin1Char('-') + type;
}

std::optional<Config> ConfigService::config() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy taken under the lock, so callers never hold a reference into the shared
    // state.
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
    // Clears every layer; nothing is available again until loadConfig runs.
    m_config.reset();
    m_mobileCustomerId.clear();
    m_endpointLayer.clear();
    m_baseEndpoint.clear();
}
