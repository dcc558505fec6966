/*
 * Implements Config's typed readers over its optional sections, and the JSON transformer for those
 * sections. Every reader goes through entry(), which gives an invalid QVariant when either the
 * section or the key is absent. Each reader then narrows that value: booleans by type, integers
 * with range checks, and seconds and bytes with clamping on top of the integer reader. The
 * transformer and the property bridge keep an absent section distinct from an empty one in both
 * directions.
 */
#include "Services/Config/Config.h"

#include <QLoggingCategory>
#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcConfig, "pt.config")

namespace {

// Integer and floating types only. Bool is not a number here, nor is a string of digits, so "5"
// counts as no number.
bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

QVariant entry(const std::optional<QVariantMap> &section, const QString &key)
{
    return section ? section->value(key) : QVariant();
}

pt::JsonTransformer sectionTransformer()
{
    // An absent JSON key gives an invalid variant, which sectionFrom turns into an absent section.
    // A present value that is not an object is reported as a mapping error instead.
    return {[](const std::optional<QJsonValue> &json) -> pt::Result<QVariant> {
                if (!json)
                    return QVariant();
                if (!json->isObject()) {
                    return pt::JsonMapping::makeError(pt::JsonMapping::NotAnObject,
                                                      QStringLiteral("expected an object"));
                }
                return QVariant(json->toObject().toVariantMap());
            },
            [](const QVariant &value) -> std::optional<QJsonValue> {
                // An absent section writes no key at all rather than {}, keeping absent and empty
                // apart on the way out.
                if (!value.isValid())
                    return std::nullopt;
                return QJsonObject::fromVariantMap(value.toMap());
            }};
}

} // namespace

// For example true, 1 and 0.5 give true; false, 0, the string "true" and an invalid variant give
// false.
bool configBoolValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (isNumber(value))
        return value.toDouble() != 0.0;
    return false;
}

bool Config::boolSettingForKey(const QString &key) const
{
    return configBoolValue(entry(settings, key));
}

bool Config::boolFeatureForKey(const QString &key) const
{
    return configBoolValue(entry(features, key));
}

std::optional<qint64> Config::intSettingForKey(const QString &key) const
{
    const QVariant value = entry(settings, key);
    if (!isNumber(value))
        return std::nullopt;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double number = value.toDouble();
        // 2^63 itself is out of range: the largest double below it is the last that fits.
        if (!std::isfinite(number) || number >= 0x1p63 || number < -0x1p63) {
            qCWarning(lcConfig) << "setting" << key << "is out of range and not used:" << number;
            return std::nullopt;
        }
        // The cast cuts towards zero: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<qint64>(number);
    }
    // Only an unsigned 64-bit value can exceed the signed range, for example 2^63. Every other
    // integer type always fits.
    if (value.typeId() == QMetaType::ULongLong &&
        value.toULongLong() > quint64(std::numeric_limits<qint64>::max())) {
        qCWarning(lcConfig) << "setting" << key << "is out of range and not used";
        return std::nullopt;
    }
    return value.toLongLong();
}

std::optional<std::chrono::seconds> Config::secondsSettingForKey(const QString &key) const
{
    const auto value = intSettingForKey(key);
    if (!value)
        return std::nullopt;
    // A year is 31536000 seconds; a setting of 40000000 logs and gives a year, and -5 gives 0
    // seconds.
    if (*value > kMaximumSettingSeconds.count()) {
        qCWarning(lcConfig) << "setting" << key << "is longer than a year; a year is used";
        return kMaximumSettingSeconds;
    }
    return std::chrono::seconds(std::max<qint64>(*value, 0));
}

std::optional<qint64> Config::bytesSettingForMegabytesKey(const QString &key) const
{
    const auto megabytes = intSettingForKey(key);
    if (!megabytes || *megabytes <= 0)
        return std::nullopt;
    // For example 2000 megabytes clamps to 1024, giving 1073741824 bytes. The largest product,
    // 1024^3, fits easily in qint64.
    return std::min(*megabytes, kMaximumSettingMegabytes) * 1024 * 1024;
}

bool Config::hasSetting(const QString &key) const
{
    return settings && settings->contains(key);
}

QVariant Config::settingForKey(const QString &key) const
{
    return entry(settings, key);
}

bool Config::hasKey(const QString &key) const
{
    return keys && keys->contains(key);
}

QString Config::keyForName(const QString &key) const
{
    // An absent key gives an empty string, and a non-text value is converted by
    // QVariant::toString.
    return entry(keys, key).toString();
}

std::optional<Endpoint> Config::currentEndpoint() const
{
    if (endpoint.isNull())
        return std::nullopt;
    // Looked up by name in the endpoint table, which ConfigService fills after the configuration
    // files.
    const auto it = endpoints.endpoints.constFind(endpoint);
    if (it == endpoints.endpoints.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<pt::JsonTransformer> Config::JSONTransformerForKey(QByteArrayView key)
{
    // No other key gets a transformer.
    if (key == "keys" || key == "features" || key == "settings")
        return sectionTransformer();
    return std::nullopt;
}

QVariant Config::sectionValue(const std::optional<QVariantMap> &section)
{
    return section ? QVariant(*section) : QVariant();
}

std::optional<QVariantMap> Config::sectionFrom(const QVariant &value)
{
    if (!value.isValid())
        return std::nullopt;
    // A valid value that is not a map converts to an empty map, so the section becomes present but
    // empty.
    return value.toMap();
}
