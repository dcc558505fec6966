#pragma once

#include "Services/Config/BrandConfigLayer.h"
#include "Services/Config/Config.h"

#include <QString>
#include <QVariantMap>
#include <mutex>
#include <optional>

// The build's configuration, layered from the bundle (later wins): "config", "config_<build
// type>", the brand's "any" keys and features, then the brand's keys and features for the build
// type. Built on the main thread at start-up; read from any thread afterwards.
class ConfigService
{
public:
    static ConfigService &shared();

    // Reads and layers the configuration files, then the endpoint table.
    void loadConfig();
    // The bundle resource "<name>.json" mapped into a Config; nothing when the file is missing,
    // unreadable, not JSON or not of the configuration's shape.
    std::optional<Config> loadConfigForFilename(const QString &name) const;
    // Reads "endpoints" into the configuration's table (only when it maps). A current endpoint
    // the table lacks is named in one warning; requests then have no server.
    void loadEndpoints();

    void applyConfig(const Config &overlay);
    void mergeFeaturesOfConfig(const Config &overlay);
    void mergeKeysOfConfig(const Config &overlay);
    void mergeSettingsOfConfig(const Config &overlay);
    void mergeEndpointOfConfig(const Config &overlay);

    void applyBrand(const BrandConfigLayer &brand);
    void mergeFeaturesOfBrandBuild(const BrandConfigLayer &brand, const QString &buildType);
    void mergeKeysOfBrandBuild(const BrandConfigLayer &brand, const QString &buildType);

    // Copies every entry of source into target, replacing entries of the same key.
    static void mergeIntoDictionary(const QVariantMap &source, QVariantMap &target);

    // The application's URL scheme: the mobile customer id, followed by "-" and the build type
    // unless the build type is "release" (or unset). Built afresh on every call.
    QString customURLScheme() const;

    // A copy of the merged configuration; nothing when the base file could not be read.
    std::optional<Config> config() const;
    QString mobileCustomerId() const;

    // The build type, read afresh from the bundle's "PT_BUILD_TYPE".
    static QString buildType();

    // Test hook: forgets the configuration and the mobile customer id.
    void reset();

private:
    ConfigService() = default;

    // The one warning for a current endpoint the table lacks: the file at fault, the layer
    // that named (or dropped) it and the names the table holds. Called with m_mutex held.
    void logMissingEndpoint(const QString &tableFile) const;

    mutable std::mutex m_mutex; // guards every member below; written on the main thread at
                                // start-up, read from any thread
    std::optional<Config> m_config;
    QString m_mobileCustomerId;
    // The file whose "endpoint" is in force (the base, or the build's overlay over it), and
    // the name the base gave; they let the warning say which layer lost the endpoint.
    QString m_endpointLayer;
    QString m_baseEndpoint;
};
