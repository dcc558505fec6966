#pragma once

#include "Services/Config/Endpoint.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <chrono>
#include <optional>

// The merged configuration of the build. Each property comes from the JSON key of its own
// name. A section ("keys", "features", "settings") that the base file lacks stays absent,
// which is not the same as empty: overlays only merge into sections that exist.
class Config
{
    Q_GADGET
    Q_PROPERTY(bool development MEMBER development)
    Q_PROPERTY(QVariant keys READ keysValue WRITE setKeysValue)
    Q_PROPERTY(QString endpoint MEMBER endpoint)
    Q_PROPERTY(QVariant features READ featuresValue WRITE setFeaturesValue)
    Q_PROPERTY(QVariant settings READ settingsValue WRITE setSettingsValue)

public:
    bool development = false;
    std::optional<QVariantMap> keys;
    QString endpoint; // null when the configuration names none
    std::optional<QVariantMap> features;
    std::optional<QVariantMap> settings;
    // Filled from the endpoint file, never from a configuration file.
    Endpoints endpoints;

    bool isDevelopment() const { return development; }
    // The entry's value as the platform reads JSON booleans: true or a non-zero number is YES;
    // false, 0, text and an absent entry are NO.
    bool boolSettingForKey(const QString &key) const;
    bool boolFeatureForKey(const QString &key) const;
    // The settings entry when it is a number (a fraction is cut towards zero), else nothing;
    // also nothing, with a log line, for a number beyond the signed 64-bit range.
    std::optional<qint64> intSettingForKey(const QString &key) const;
    // A number of seconds for waits and intervals: negative counts 0, and anything beyond a
    // year counts a year (with a log line), so that it stays finite in milliseconds and in
    // every sum with the current time.
    std::optional<std::chrono::seconds> secondsSettingForKey(const QString &key) const;
    static constexpr std::chrono::seconds kMaximumSettingSeconds{365LL * 24 * 3600};
    // A size setting given in megabytes, in bytes: nothing when absent, not a number or not
    // above 0 (the reader's default then holds, never "no bound"); at most
    // kMaximumSettingMegabytes.
    std::optional<qint64> bytesSettingForMegabytesKey(const QString &key) const;
    static constexpr qint64 kMaximumSettingMegabytes = 1024;

    // Raw entries, for readers that go by presence or read their own types.
    bool hasSetting(const QString &key) const;
    QVariant settingForKey(const QString &key) const;
    bool hasKey(const QString &key) const;
    QString keyForName(const QString &key) const;

    // The endpoint `endpoint` names; nothing when none is named or the table lacks the name.
    // There is no stand-in: a request must never reach a server the configuration did not
    // name (a sign-in would carry the password there), so without one requests have no host.
    std::optional<Endpoint> currentEndpoint() const;

    static std::optional<pt::JsonTransformer> JSONTransformerForKey(QByteArrayView key);

    friend bool operator==(const Config &, const Config &) = default;

private:
    QVariant keysValue() const { return sectionValue(keys); }
    void setKeysValue(const QVariant &v) { keys = sectionFrom(v); }
    QVariant featuresValue() const { return sectionValue(features); }
    void setFeaturesValue(const QVariant &v) { features = sectionFrom(v); }
    QVariant settingsValue() const { return sectionValue(settings); }
    void setSettingsValue(const QVariant &v) { settings = sectionFrom(v); }

    static QVariant sectionValue(const std::optional<QVariantMap> &section);
    static std::optional<QVariantMap> sectionFrom(const QVariant &value);
};

// Reads a JSON-converted value the way the platform turns it into a boolean.
bool configBoolValue(const QVariant &value);
