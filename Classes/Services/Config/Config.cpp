#include "Services/Config/Config.h"

namespace {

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
                if (!value.isValid())
                    return std::nullopt;
                return QJsonObject::fromVariantMap(value.toMap());
            }};
}

} // namespace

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
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return static_cast<qint64>(value.toDouble());
    return value.toLongLong();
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
    return entry(keys, key).toString();
}

std::optional<Endpoint> Config::currentEndpoint() const
{
    const auto it = endpoints.endpoints.constFind(endpoint);
    if (endpoint.isNull() || it == endpoints.endpoints.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<pt::JsonTransformer> Config::JSONTransformerForKey(QByteArrayView key)
{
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
    return value.toMap();
}
